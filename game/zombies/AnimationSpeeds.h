// Sets the playback speeds of a zombie's slow clips once, on start: the idles, the hit
// reaction, two of the death falls and the sledgehammer swing. Every other clip plays at 1.
#pragma once

#include "engine/anim/Animation.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Registry.h"

namespace game {

class AnimationSpeeds : public engine::Behaviour {
  public:
    static void Describe(engine::Type<AnimationSpeeds>& t);

    engine::ComponentRef<engine::Animation> anim;

    void Start() override;
};

}  // namespace game
