// An info point: walking into it opens the objectives panel with one message ("FindBase" or
// "Test"), and the point goes for good. The player's health behaviour calls showInfo() when
// the point's collider, tagged "Info", enters the rig.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Registry.h"

namespace game {

class Info : public engine::Behaviour {
  public:
    static void Describe(engine::Type<Info>& t);

    bool testInfo = false;         // show the panel's message "Test"
    bool FindBase = false;         // show "FindBase"; wins over testInfo
    engine::ObjectRef Objectives;  // the controller's panel, taken when touched

    void showInfo();
};

}  // namespace game
