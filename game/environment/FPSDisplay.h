// The frame-rate label: the whole frames per second of the last frame, from the time as it
// passed (not scaled), shown as "33 FPS". The lightning reads `avgFrameRate` beside it.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Registry.h"
#include "engine/ui/Text.h"

namespace game {

class FPSDisplay : public engine::Behaviour {
  public:
    static void Describe(engine::Type<FPSDisplay>& t);

    int avgFrameRate = 0;
    engine::ComponentRef<engine::Text> display_Text;

    void Update() override;
};

}  // namespace game
