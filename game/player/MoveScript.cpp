/*
 * Walks a body over the terrain one step at a time. Start reads the speed and finds three objects
 * by name; after that Update runs a forward step each frame while autoMove is set, and the click
 * handlers run single steps through the same PlayerMove. autoMove and stopMove are only read here,
 * so whoever sets them decides the mode.
 */
#include "game/player/MoveScript.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/SceneFault.h"
#include "engine/core/World.h"
#include "engine/terrain/Terrain.h"
#include "game/foundation/SettingsKeys.h"

namespace game {

void MoveScript::Describe(engine::Type<MoveScript>& t) {
    t.field("Player", &MoveScript::Player);
    t.field("MoveButton", &MoveScript::MoveButton);
    t.field("movementSpeed", &MoveScript::movementSpeed);
    t.field("CameraPointer", &MoveScript::CameraPointer);
    t.field("MainCamera", &MoveScript::MainCamera);
    t.field("autoMove", &MoveScript::autoMove);
    t.field("stopMove", &MoveScript::stopMove);
    t.field("moveBackward", &MoveScript::moveBackward);
    t.field("allowMoveBackward", &MoveScript::allowMoveBackward);
    t.method("OnClick", &MoveScript::OnClick);
    t.method("OnClickBack", &MoveScript::OnClickBack);
    t.method("PlayerMove", &MoveScript::PlayerMove);
    t.looksUp("Player");
    t.looksUp("CameraPointer");
    t.looksUp("Main Camera");
}

// The speed the player chose in the menu is the walking speed.
void MoveScript::Start() {
    movementSpeed = Read(world().settings(), keys::Speed);
    Player = world().Find("Player");
    CameraPointer = world().Find("CameraPointer");
    MainCamera = world().Find("Main Camera");
}

void MoveScript::Update() {
    if (autoMove) {
        PlayerMove(true);
        MoveButton->SetActive(false);
    } else {
        // Evaluated every frame, so clearing stopMove is enough to bring the button back.
        MoveButton->SetActive(!stopMove);
    }
}

void MoveScript::PlayerMove(bool forward) {
    engine::Transform& body = Player->transform();
    const float dt = world().time().deltaTime;

    glm::vec3 toPointer = CameraPointer->transform().position() - body.position();
    // Without this the body would tilt toward a pointer above or below it.
    toPointer.y = 0;
    glm::quat heading = engine::LookRotation(toPointer);
    // The share is taken of the turn still left, so a 0.02 s frame covers 0.002 of it and the turn
    // eases out. The clamp keeps a very long frame from overshooting the heading.
    body.SetRotation(glm::slerp(body.rotation(), heading, std::clamp(dt * kTurnRate, 0.f, 1.f)));

    engine::Terrain* ground = engine::Terrain::Active(world());
    if (!ground) throw engine::SceneFault("no active terrain to walk on");
    glm::vec3 p = body.position();
    // Sampled once, before the horizontal move, and used for both position writes of this step.
    const float height = ground->SampleHeight(p) + kEyeHeight;
    body.SetPosition({p.x, height, p.z});

    moveBackward = !forward;
    // A forbidden backward step gets sign 0: the body still turns and settles on the terrain but
    // does not advance.
    const float sign = forward ? 1.f : (allowMoveBackward ? -1.f : 0.f);
    // The whole view direction is scaled before its vertical part goes, so the ground speed
    // falls with the cosine of the pitch.
    p = body.position() + MainCamera->transform().forward() * sign * movementSpeed * dt;
    // The y of p is dropped in favour of height. At speed 2 with the view 60 degrees down, the
    // body covers 1 unit per second.
    body.SetPosition({p.x, height, p.z});
}

}  // namespace game
