// The gaze rig's walk: one step turns the body slowly toward the gaze pointer, sets its
// height to the terrain's plus 2.4 and moves it along the head camera's view at the walking
// speed with the vertical part dropped, so looking down slows the walk. Steps come every
// frame in automatic walking, or from the walk button's OnClick / OnClickBack.
//
// Movement mode: Manual (both flags clear, the walk button shows), Auto (`autoMove`: a step
// every frame, the button hidden), Stopped (`stopMove`: no steps, the button hidden).
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Registry.h"

namespace game {

class MoveScript : public engine::Behaviour {
  public:
    static void Describe(engine::Type<MoveScript>& t);

    static constexpr float kEyeHeight = 2.4f;  // above the terrain
    static constexpr float kTurnRate = 0.1f;   // share of the turn per second of frame time

    engine::ObjectRef Player;  // the body that walks, "Player"
    engine::ObjectRef MoveButton;
    float movementSpeed = 2;          // units per second; the stored "Speed" from start on
    engine::ObjectRef CameraPointer;  // "CameraPointer": the body turns toward it
    engine::ObjectRef MainCamera;     // "Main Camera": its forward is the walking direction
    bool autoMove = false;
    bool stopMove = false;
    bool moveBackward = false;  // written by every step
    bool allowMoveBackward = true;

    void Start() override;
    void Update() override;

    void PlayerMove(bool forward);
    void OnClick() { PlayerMove(true); }
    void OnClickBack() { PlayerMove(false); }
};

}  // namespace game
