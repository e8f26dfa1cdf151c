#include "engine/Engine.h"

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

namespace engine {

void RegisterEngineTypes(TypeRegistry& types) {
    types.Add<Terrain>("Terrain");
    RegisterPhysicsTypes(types);
    RegisterNavTypes(types);
    RegisterAnimTypes(types);
    RegisterAudioTypes(types);
    RegisterUiTypes(types);
    RegisterRenderTypes(types);
    RegisterLoadingTypes(types);
    RegisterLinksTypes(types);
}

void ConnectEngine(World& world) {
    // Navigation from the first scene on, so every level makes its mesh while it loads and
    // never when its first zombie wakes.
    world.Service<NavigationSystem>();
    world.Service<SceneLoader>();  // made before the frames run, as a button needs it
    auto& xr = world.Service<XR>();
    xr.gaze.physicsCast = [&world](const PointerRay& ray, float maxDistance, GazeHit* hit) {
        auto found = world.Service<PhysicsScene>().Raycast(ray.origin, ray.direction, maxDistance);
        if (!found) return false;
        hit->object = found->gameObject;
        hit->distance = found->distance;
        hit->point = found->point;
        return true;
    };
}

}  // namespace engine
