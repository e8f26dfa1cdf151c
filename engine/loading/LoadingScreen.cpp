/*
 * Publishes the template field and LoadScene to scene data and hands a button's scene name to
 * SceneLoader, dropping the false that ChangeScene returns while it is busy.
 */
#include "engine/loading/LoadingScreen.h"

#include "engine/core/World.h"
#include "engine/loading/RadialFill.h"
#include "engine/loading/SceneLoader.h"

namespace engine {

void LoadingScreen::Describe(Type<LoadingScreen>& t) {
    t.field("screen", &LoadingScreen::screen);
    t.method("LoadScene", &LoadingScreen::LoadScene);
}

void LoadingScreen::LoadScene(std::string name) {
    world().Service<SceneLoader>().ChangeScene(std::move(name), screen);
}

void RegisterLoadingTypes(TypeRegistry& types) {
    types.Add<LoadingScreen>("LoadingScreen");
    types.Add<RadialFill>("RadialFill");
}

}  // namespace engine
