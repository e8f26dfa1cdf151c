/*
 * Picks one nearest target from the canvases and the optional physics cast, stores it, then
 * reports it to the event system and clicks it if asked.
 */
#include "engine/xr/GazePointer.h"

#include "engine/core/World.h"

namespace engine {

void GazePointer::Update(World& world, GameObject* camera, bool click) {
    GazeHit best;
    bool ui = false;
    if (enabled && camera) {
        PointerRay ray{camera->transform().position(), camera->transform().forward()};
        EventSystem& events = world.Service<EventSystem>();
        std::span<const RaycastResult> hits = events.RaycastWorld(ray);
        if (!hits.empty() && hits.front().distance <= maxDistance) {
            best = {hits.front().gameObject, hits.front().distance, hits.front().worldPosition};
            ui = true;
        }
        GazeHit body;
        // The body must be strictly nearer, so at equal distances the user interface element keeps
        // the gaze.
        if (physicsCast && physicsCast(ray, maxDistance, &body) && body.object &&
            body.distance <= maxDistance && (!best.object || body.distance < best.distance)) {
            best = body;
            ui = false;
        }
    }
    target_ = best.object;
    distance_ = best.distance;
    point_ = best.point;
    onUi_ = ui;
    EventSystem& events = world.Service<EventSystem>();
    // Sent with null as well, so a disabled pointer or a missing camera still makes the old target
    // lose the gaze.
    events.SetPointerTarget(EventSystem::kGazePointer, best.object);
    if (click && target_) events.ExecuteClick(*target_);
}

}  // namespace engine
