// The user interface's pointer events: which elements lie under a point, and the enter, exit,
// click and submit events that follow from it.
//
// RaycastAll(point) returns every raycast-target graphic under a screen point, topmost first:
// the screen-space canvases first (higher sortingOrder first, then later in the hierarchy
// first, as they are drawn), then the world-space canvases along the camera's ray through the
// point (the nearest canvas first, and within a canvas as on screen). World graphics seen
// from behind are skipped. The camera is the active object tagged "MainCamera", or a ray the
// caller gives.
//
// Each frame the touch (mouse button 0) is a pointer too: it highlights what it is over and
// clicks the element it was pressed and released on. The gaze pointer of engine/xr drives
// its own pointer through SetPointerTarget. An object under a pointer that is deactivated or
// destroyed gets its pointer exit then, before it goes.
#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <optional>
#include <unordered_map>
#include <vector>

#include "engine/core/World.h"

namespace engine {

class Canvas;
class Graphic;

// A ray in world space; direction is normalised.
struct PointerRay {
    glm::vec3 origin{0.f};
    glm::vec3 direction{0.f, 0.f, 1.f};
};

struct RaycastResult {
    GameObject* gameObject = nullptr;
    Graphic* graphic = nullptr;
    Canvas* canvas = nullptr;  // the root canvas
    float distance = 0.f;      // along the ray; 0 on screen canvases
    glm::vec3 worldPosition{0.f};
    int sortingOrder = 0;  // of the element's nearest canvas
    int depth = 0;         // drawing order: higher is drawn later, on top
};

// How a screen point becomes a camera ray. The viewport is the view the points are given in
// (the screen; one eye's image in the headset); zero means the screen's size.
struct EventCamera {
    float verticalFov = 60.f;  // degrees
    glm::vec2 viewport{0.f};
    bool stereo = false;  // in the headset the touch reaches screen canvases only
};

class EventSystem : public Subsystem {
  public:
    static constexpr int kTouchPointer = 0;
    static constexpr int kGazePointer = 1;

    explicit EventSystem(World& world) : Subsystem(world) {}
    int order() const override { return -50; }  // after input and the head pose, before Update
    void BeginFrame() override;
    // A hovered object going inactive or being destroyed is left at once, while its handlers
    // can still take the exit: otherwise a gaze button that hides its own panel would keep
    // its dwell and press again the moment the panel is shown.
    void ObjectLeaving(GameObject& object) override;

    EventCamera eventCamera;
    bool processTouch = true;

    std::vector<RaycastResult> RaycastAll(glm::vec2 screenPoint);
    std::vector<RaycastResult> RaycastAll(glm::vec2 screenPoint, const PointerRay& cameraRay);
    // The screen-space canvases only, topmost first.
    std::vector<RaycastResult> RaycastScreen(glm::vec2 screenPoint);
    // The world-space canvases only, nearest first.
    std::vector<RaycastResult> RaycastWorld(const PointerRay& ray);
    // The ray of the "MainCamera" through a screen point; none without a camera.
    std::optional<PointerRay> ScreenPointToRay(glm::vec2 screenPoint) const;

    // Sends the event to the element or its nearest ancestor that accepts it; returns the
    // object that took it, or null when none did.
    GameObject* ExecuteSubmit(GameObject& element);
    GameObject* ExecuteClick(GameObject& element);
    static GameObject* FindSubmitHandler(GameObject& element);
    static GameObject* FindClickHandler(GameObject& element);

    // Moves a pointer onto `target` (null: onto nothing). The objects it leaves, from the old
    // target up to the ancestor both share, get pointer exit; the ones it enters get pointer
    // enter, from the new target up.
    void SetPointerTarget(int pointer, GameObject* target);
    GameObject* pointerTarget(int pointer) const;

    // The enabled canvases in the order they were enabled (for the renderer).
    std::vector<Canvas*> canvases() const;
    void AddCanvas(Canvas& canvas);
    void RemoveCanvas(Canvas& canvas);

  private:
    struct Pointer {
        ObjectRef target;
        std::vector<ObjectRef> hovered;  // the target and its ancestors, leaf first
        ObjectRef pressed;               // the click handler a touch went down on
    };
    void Collect(Canvas& root, bool world, glm::vec2 screenPoint, const PointerRay& ray,
                 std::vector<RaycastResult>* out, int* depth);
    void ProcessTouch();

    std::vector<ComponentRef<Canvas>> canvases_;
    std::unordered_map<int, Pointer> pointers_;
};

}  // namespace engine
