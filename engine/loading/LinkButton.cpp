/*
 * Passes a button's click on to the world's link service, and makes the loading screen's component
 * types known to the registry; Describe exposes `url` and Open by name.
 */
#include "engine/loading/LinkButton.h"

#include "engine/core/World.h"
#include "engine/links/Links.h"
#include "engine/loading/LoadingScreen.h"
#include "engine/loading/RadialFill.h"

namespace engine {

void LinkButton::Describe(Type<LinkButton>& t) {
    t.field("url", &LinkButton::url);
    t.method("Open", &LinkButton::Open);
}

void LinkButton::Open() {
    world().Service<Links>().Open(url);
}

void RegisterLoadingTypes(TypeRegistry& types) {
    types.Add<LoadingScreen>("LoadingScreen");
    types.Add<RadialFill>("RadialFill");
    types.Add<LinkButton>("LinkButton");
}

}  // namespace engine
