#include "game/zombies/AnimationSpeeds.h"

#include <string_view>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace game {

void AnimationSpeeds::Describe(engine::Type<AnimationSpeeds>& t) {
    t.field("anim", &AnimationSpeeds::anim);
}

void AnimationSpeeds::Start() {
    struct ClipSpeed {
        std::string_view clip;
        float speed;
    };
    static constexpr ClipSpeed kSpeeds[] = {{"Idle", 0.2f},      {"Idle2", 0.2f},
                                            {"Hit", 0.7f},       {"Death01", 0.5f},
                                            {"AttackAxe", 0.5f}, {"Death22", 0.5f}};
    anim = GetComponent<engine::Animation>();
    // Not every zombie has every clip (only throwers and the boss idle): skip the absent.
    for (const ClipSpeed& s : kSpeeds)
        if (engine::AnimationState* state = anim->State(s.clip)) state->speed = s.speed;
}

}  // namespace game
