/*
 * Start finds three objects by name; each OnClick then takes one step in a fixed order: turn, set
 * the height, move. Steps are scaled by the frame time, so steady walking needs a call every
 * frame.
 */
#include "game/environment/testscript.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/SceneFault.h"
#include "engine/core/World.h"
#include "engine/terrain/Terrain.h"

namespace game {

void testscript::Describe(engine::Type<testscript>& t) {
    t.field("Player", &testscript::Player);
    t.field("CameraPointer", &testscript::CameraPointer);
    t.field("MainCamera", &testscript::MainCamera);
    t.method("OnClick", &testscript::OnClick);
    t.looksUp("Player");
    t.looksUp("CameraPointer");
    t.looksUp("Main Camera");
}

void testscript::Start() {
    Player = world().Find("Player");
    CameraPointer = world().Find("CameraPointer");
    MainCamera = world().Find("Main Camera");
}

void testscript::OnClick() {
    engine::Transform& body = Player->transform();
    const float dt = world().time().deltaTime;
    glm::vec3 toPointer = CameraPointer->transform().position() - body.position();
    // Dropping y keeps the body upright however high the pointer is.
    glm::quat heading = engine::LookRotation({toPointer.x, 0, toPointer.z});
    // A 0.02 s frame covers 0.02 x 0.1 = 0.002 of the remaining turn.
    body.SetRotation(glm::slerp(body.rotation(), heading, std::clamp(dt * kTurnRate, 0.f, 1.f)));

    engine::Terrain* ground = engine::Terrain::Active(world());
    if (!ground) throw engine::SceneFault("no active terrain to walk on");
    glm::vec3 p = body.position();
    const float h = ground->SampleHeight(p) + kEyeHeight;
    body.SetPosition({p.x, h, p.z});
    p = body.position() + MainCamera->transform().forward() * kSpeed * dt;
    // Reusing `h` discards the vertical part of the view direction, so looking up or down shortens
    // the step; a level view moves 4 x 0.02 = 0.08.
    body.SetPosition({p.x, h, p.z});
}

}  // namespace game
