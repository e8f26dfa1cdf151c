// A music object that switches itself off once its sound has ended (or was never started).
#pragma once

#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Registry.h"

namespace game {

class ActionMusic : public engine::Behaviour {
  public:
    static void Describe(engine::Type<ActionMusic>&) {}

    void Start() override;
    void Update() override;

  private:
    engine::ComponentRef<engine::AudioSource> audioSource;
};

}  // namespace game
