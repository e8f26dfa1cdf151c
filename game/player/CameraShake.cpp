#include "game/player/CameraShake.h"

#include "engine/core/World.h"

namespace game {

void CameraShake::Describe(engine::Type<CameraShake>& t) {
    t.field("Shaking", &CameraShake::Shaking);
    t.field("ShakeDecay", &CameraShake::ShakeDecay);
    t.field("SetDecay", &CameraShake::SetDecay);
    t.field("ShakeIntensity", &CameraShake::ShakeIntensity);
    t.field("SetDensity", &CameraShake::SetDensity);
    t.field("Cam", &CameraShake::Cam);
    t.method("DoShake", &CameraShake::DoShake);
    t.looksUp("Main Camera");
}

void CameraShake::Start() {
    engine::GameObject* cam = world().Find("Main Camera");
    if (!cam) throw engine::SceneFault("no active object named \"Main Camera\"");
    Cam = cam;
}

// The jolt nudges only the y component of the rotation quaternion and renormalises, so
// the camera wobbles mostly about its vertical axis and the head pose is never lost.
void CameraShake::LateUpdate() {
    if (ShakeIntensity > 0) {
        engine::Transform& cam = Cam->transform();
        glm::quat q = cam.rotation();
        q.y += world().random().Float(-ShakeIntensity, ShakeIntensity) * 0.2f;
        cam.SetRotation(glm::normalize(q));
        ShakeIntensity -= ShakeDecay;
    } else if (Shaking) {
        DoShake();
        Shaking = false;
    }
}

void CameraShake::DoShake() {
    ShakeIntensity = SetDensity;
    ShakeDecay = SetDecay;
    Shaking = true;
}

}  // namespace game
