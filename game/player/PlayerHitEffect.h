// The hit flash: tints the image on its parent object white with the transparency that the
// scene's hit-effect clip animates in `intensity`.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Registry.h"

namespace game {

class PlayerHitEffect : public engine::Behaviour {
  public:
    static void Describe(engine::Type<PlayerHitEffect>& t);

    float intensity = 0;  // the tint's alpha, 0..1

    void Update() override;
};

}  // namespace game
