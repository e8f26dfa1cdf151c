// The gaze as a pointer: every frame a ray from the head camera along its forward finds the
// nearest thing looked at, among the world-space canvases' elements and, when a physics cast
// is installed, the scene's colliders. The object looked at gets pointer enter (and its
// ancestors too), the one the gaze leaves gets pointer exit; in the headset a screen tap
// clicks what the gaze rests on.
//
// The physics module or the game installs the collider cast, so this module does not depend
// on physics:
//   xr.gaze.physicsCast = [&](const PointerRay& ray, float maxDistance, GazeHit* hit) {...};
#pragma once

#include <functional>
#include <glm/vec3.hpp>

#include "engine/core/Ref.h"
#include "engine/ui/EventSystem.h"

namespace engine {

struct GazeHit {
    GameObject* object = nullptr;
    float distance = 0.f;
    glm::vec3 point{0.f};
};

// Casts the ray against colliders; true with the nearest hit within maxDistance.
using GazePhysicsCast = std::function<bool(const PointerRay& ray, float maxDistance, GazeHit* hit)>;

class GazePointer {
  public:
    bool enabled = true;
    float maxDistance = 20.f;
    GazePhysicsCast physicsCast;

    // What the gaze rests on now (null: nothing), where and how far.
    GameObject* target() const { return target_.get(); }
    float distance() const { return distance_; }
    glm::vec3 point() const { return point_; }
    bool onUserInterface() const { return onUi_; }

    // One frame: cast from the camera (null: the gaze rests on nothing) and send the events.
    // `click` is true when the headset's trigger (a screen tap) went down this frame.
    void Update(World& world, GameObject* camera, bool click);

  private:
    ObjectRef target_;
    float distance_ = 0.f;
    glm::vec3 point_{0.f};
    bool onUi_ = false;
};

}  // namespace engine
