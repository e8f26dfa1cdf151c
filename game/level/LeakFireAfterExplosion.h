// The explosion effect object: on start it plays one of its explosion sounds at random, may
// leave a fire behind, and removes itself a second later (the fire stays).
#pragma once

#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Registry.h"

namespace game {

class LeakFireAfterExplosion : public engine::Behaviour {
  public:
    static void Describe(engine::Type<LeakFireAfterExplosion>& t);

    static constexpr float kLifetime = 1;

    engine::TemplateRef FirePref;
    std::vector<engine::AudioClipRef> ExploSounds;
    bool SpawnLeakFire = false;

    void Start() override;

    int idSound() const { return idSound_; }

  private:
    int idSound_ = 0;  // the sound chosen on start
};

}  // namespace game
