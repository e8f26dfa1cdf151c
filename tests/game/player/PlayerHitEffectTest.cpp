// The hit flash tints its parent's image white with the animated transparency.
#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/ui/Image.h"
#include "game/player/PlayerHitEffect.h"

namespace {

TEST(PlayerHitEffect, TintsTheParentImageWithTheAnimatedAlpha) {
    engine::World world;
    engine::GameObject& flash = world.CreateObject("HitFlash");
    auto& image = flash.AddComponent<engine::Image>();
    // Each channel starts away from white and from the alphas tested, so a channel the effect
    // failed to write would show.
    image.color = {0.2f, 0.4f, 0.6f, 0.8f};
    auto& effect =
        world.CreateObject("Effect", &flash.transform()).AddComponent<game::PlayerHitEffect>();
    // Both ends and the middle of the range, each with its own frame, since the effect carries
    // intensity over during the tick.
    for (float alpha : {0.f, 0.5f, 1.f}) {
        effect.intensity = alpha;
        world.Tick(0.02f);
        EXPECT_EQ(image.color, (engine::Color{1, 1, 1, alpha}));
    }
    EXPECT_EQ(world.faultCount(), 0);
}

}  // namespace
