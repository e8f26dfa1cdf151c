// Gives its object's image a new copy of its material with a chosen depth comparison, once per
// request (`apply`): 8 (always) draws a head-locked image over the world in front of it.
// Comparisons are numbered as the graphics interfaces do: 0 disabled, 1 never, 2 less,
// 3 equal, 4 less-or-equal, 5 greater, 6 not-equal, 7 greater-or-equal, 8 always.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Registry.h"

namespace game {

class CustomRenderQueue : public engine::Behaviour {
  public:
    static void Describe(engine::Type<CustomRenderQueue>& t);

    int comparison = 8;  // always
    bool apply = false;  // a request to apply

    void Update() override;
};

}  // namespace game
