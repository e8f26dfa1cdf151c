// A gaze-walking test routine: each OnClick (bound to a button of the scene) turns the body
// "Player" a little toward the gaze pointer, sets it 1.7 above the terrain and moves it along
// the head camera's view at 4 units per second, keeping its height.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Registry.h"

namespace game {

class testscript : public engine::Behaviour {
  public:
    static void Describe(engine::Type<testscript>& t);

    static constexpr float kEyeHeight = 1.7f;
    static constexpr float kSpeed = 4;
    static constexpr float kTurnRate = 0.1f;

    engine::ObjectRef Player;
    engine::ObjectRef CameraPointer;
    engine::ObjectRef MainCamera;

    void Start() override;
    void OnClick();
};

}  // namespace game
