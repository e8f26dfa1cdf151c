/*
 * Start looks the camera up once, and Update then copies its negated pitch to the canvas.
 */
#include "game/player/BloodCanvas.h"

#include "engine/core/World.h"

namespace game {

void BloodCanvas::Describe(engine::Type<BloodCanvas>& t) {
    t.field("Cam", &BloodCanvas::Cam);
    t.looksUp("Main Camera");
}

void BloodCanvas::Start() {
    engine::GameObject* cam = world().Find("Main Camera");
    if (!cam) throw engine::SceneFault("no active object named \"Main Camera\"");
    Cam = cam;
}

// A raised head reads between 270 and 360 degrees of pitch.
void BloodCanvas::Update() {
    const float pitch = Cam->transform().eulerAngles().x;
    // At 270 or below the canvas keeps its last tilt. A pitch of 330, 30 degrees up, gives -330,
    // the same turn as +30.
    if (pitch <= 270) return;
    const glm::vec3 own = transform().eulerAngles();
    transform().SetEulerAngles({-pitch, own.y, own.z});
}

}  // namespace game
