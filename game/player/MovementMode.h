// The three movement-mode buttons of the gaze rig: automatic walking, stop, and manual
// walking. Each operation is bound to a button and acts on the MoveScript of `Player`.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Registry.h"

namespace game {

class MoveScript;

class MovementMode : public engine::Behaviour {
  public:
    static void Describe(engine::Type<MovementMode>& t);

    engine::ObjectRef Player;  // carries the MoveScript the buttons drive
    engine::ObjectRef AutoMoveBtn;
    engine::ObjectRef ManualMoveBtn;

    void AutoMovement();
    void StopMovement();
    void ManualMovement();

  private:
    MoveScript& walk() const;
};

}  // namespace game
