// A marker under the gaze: every frame it stands below the gaze pointer "CameraPointer" (at
// its own height) and turns to face the head camera "Main Camera".
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Registry.h"

namespace game {

class RotateAround : public engine::Behaviour {
  public:
    static void Describe(engine::Type<RotateAround>& t);

    engine::ObjectRef Player;  // found on start; read by nothing
    engine::ObjectRef MainCamera;
    engine::ObjectRef CameraPointer;

    void Start() override;
    void Update() override;
};

}  // namespace game
