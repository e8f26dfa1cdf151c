// The user interface's pointer events: which elements lie under a point, and the enter, exit,
// click and submit events that follow from it.
//
// RaycastAll(point) gives every raycast-target graphic under a screen point, topmost first:
// the screen-space canvases first (higher sortingOrder first, then later in the hierarchy
// first, as they are drawn), then the world-space canvases along the camera's ray through the
// point (the nearest canvas first, and within a canvas as on screen). World graphics seen
// from behind are skipped. The camera is the active object tagged "MainCamera", or a ray the
// caller gives. The results live in the event system's own list, which the next ray cast
// reuses: read them before casting again (a frame's casts allocate nothing once it has grown).
//
// Each frame the touch (mouse button 0) is a pointer too: it highlights what it is over and
// clicks the element it was pressed and released on. The gaze pointer of engine/xr drives
// its own pointer through SetPointerTarget. An object under a pointer that is deactivated or
// destroyed gets its pointer exit then, before it goes.
#pragma once

#include <deque>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <optional>
#include <span>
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

    std::span<const RaycastResult> RaycastAll(glm::vec2 screenPoint);
    std::span<const RaycastResult> RaycastAll(glm::vec2 screenPoint, const PointerRay& cameraRay);
    // The screen-space canvases only, topmost first.
    std::span<const RaycastResult> RaycastScreen(glm::vec2 screenPoint);
    // The world-space canvases only, nearest first.
    std::span<const RaycastResult> RaycastWorld(const PointerRay& ray);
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

    // The enabled canvases in the order they were enabled (for the renderer), into `out`
    // (emptied first).
    void Canvases(std::vector<Canvas*>& out) const;
    void AddCanvas(Canvas& canvas);
    void RemoveCanvas(Canvas& canvas);

  private:
    struct Pointer {
        ObjectRef target;
        std::vector<ObjectRef> hovered;  // the target and its ancestors, leaf first
        ObjectRef pressed;               // the click handler a touch went down on
    };
    struct Cast;
    // Appends the hits of the screen or the world canvases to `hits_`, sorted among themselves.
    void CastScreen(glm::vec2 screenPoint);
    void CastWorld(const PointerRay& ray);
    void Collect(Transform& t, int sortingOrder, Cast& cast);
    void ProcessTouch();

    std::vector<ComponentRef<Canvas>> canvases_;
    std::unordered_map<int, Pointer> pointers_;
    std::vector<RaycastResult> hits_;  // the last ray cast's results
    struct CanvasHit {
        const Canvas* canvas;
        float nearest;  // a world canvas counts at its nearest hit
    };
    std::vector<CanvasHit> canvasHits_;  // the last world cast's, in enabling order
    std::vector<GameObject*> chain_;     // a pointer's new target and its ancestors
    // The objects one move leaves and enters, one pair for each move under way (a handler may
    // move a pointer again inside a move), kept with their room from move to move: a gaze that
    // goes from zombie to zombie takes no memory once it has met hierarchies that deep.
    struct Move {
        std::vector<ObjectRef> left, entered;
    };
    std::deque<Move> moves_;  // a deque, so a nested move's new pair leaves the outer ones put
    size_t movesUnderWay_ = 0;
};

}  // namespace engine
