#include "game/Engine.h"

#include "engine/anim/AnimationSystem.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/World.h"
#include "engine/links/LinkButton.h"
#include "engine/loading/LoadingScreen.h"
#include "engine/loading/SceneLoader.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/NavigationSystem.h"
#include "engine/physics/PhysicsScene.h"
#include "engine/render/RenderTypes.h"
#include "engine/terrain/Terrain.h"
#include "engine/ui/UiTypes.h"
#include "engine/xr/XR.h"

namespace game {

void RegisterEngineTypes(engine::TypeRegistry& types) {
    types.Add<engine::Terrain>("Terrain");
    engine::RegisterPhysicsTypes(types);
    engine::RegisterNavTypes(types);
    engine::RegisterAnimTypes(types);
    engine::RegisterAudioTypes(types);
    engine::RegisterUiTypes(types);
    engine::RegisterRenderTypes(types);
    engine::RegisterLoadingTypes(types);
    engine::RegisterLinksTypes(types);
}

void ConnectEngine(engine::World& world) {
    // Navigation from the first scene on, so every level makes its mesh while it loads and
    // never when its first zombie wakes.
    world.Service<engine::NavigationSystem>();
    world.Service<engine::SceneLoader>();  // made before the frames run, as a button needs it
    auto& xr = world.Service<engine::XR>();
    xr.gaze.physicsCast = [&world](const engine::PointerRay& ray, float maxDistance,
                                   engine::GazeHit* hit) {
        auto found =
            world.Service<engine::PhysicsScene>().Raycast(ray.origin, ray.direction, maxDistance);
        if (!found) return false;
        hit->object = found->gameObject;
        hit->distance = found->distance;
        hit->point = found->point;
        return true;
    };
}

}  // namespace game
