// The ads test-mode switch of a scene, on the object "AdMobManager" of every scene with ad
// placements: each placement copies `isTesting` on start. It also wakes the ads SDK, which
// no placement waits for.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Registry.h"

namespace game {

class AdMobManager : public engine::Behaviour {
  public:
    static void Describe(engine::Type<AdMobManager>& t);

    bool isTesting = false;  // test units and this phone as a test device

    void Start() override;
};

}  // namespace game
