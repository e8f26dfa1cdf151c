/*
 * Start finds the objects by name, replacing whatever the fields held, and Update then copies the
 * pointer's x and z and turns towards the camera.
 */
#include "game/environment/RotateAround.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace game {

void RotateAround::Describe(engine::Type<RotateAround>& t) {
    t.field("Player", &RotateAround::Player);
    t.field("MainCamera", &RotateAround::MainCamera);
    t.field("CameraPointer", &RotateAround::CameraPointer);
    t.looksUp("Player");
    t.looksUp("Main Camera");
    t.looksUp("CameraPointer");
}

void RotateAround::Start() {
    Player = world().Find("Player");
    MainCamera = world().Find("Main Camera");
    CameraPointer = world().Find("CameraPointer");
}

void RotateAround::Update() {
    engine::Transform& self = transform();
    glm::vec3 pointer = CameraPointer->transform().position();
    self.SetPosition({pointer.x, self.position().y, pointer.z});
    // Facing comes after the move because the direction to the camera depends on the new position;
    // the other order would aim from last frame's place.
    self.LookAt(MainCamera->transform());
}

}  // namespace game
