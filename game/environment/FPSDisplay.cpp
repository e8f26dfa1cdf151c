#include "game/environment/FPSDisplay.h"

#include <algorithm>
#include <string>

#include "engine/core/World.h"

namespace game {

void FPSDisplay::Describe(engine::Type<FPSDisplay>& t) {
    t.field("avgFrameRate", &FPSDisplay::avgFrameRate);
    t.field("display_Text", &FPSDisplay::display_Text);
}

void FPSDisplay::Update() {
    float frame = world().time().unscaledDeltaTime;
    // A frame of no time has no rate: the last one stands rather than an infinite one.
    if (frame > 0) avgFrameRate = int(std::min(1.f / frame, 1e6f));
    display_Text->SetText(std::to_string(avgFrameRate) + " FPS");
}

}  // namespace game
