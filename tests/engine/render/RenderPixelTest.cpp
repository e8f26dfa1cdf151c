// Headless pictures of tiny scenes, checked pixel by pixel.
#include <gtest/gtest.h>

#include "RenderFixture.h"

namespace engine::testing {
namespace {

class RenderPixels : public RenderFixture {};

TEST_F(RenderPixels, ABoxWhereTheCameraLooksShowsItsColour) {
    Box({0, 0, 3}, {1, 0, 0, 1});
    Frame();
    EXPECT_TRUE(Near(At(kWidth / 2 + 12, kHeight / 2), Rgba{255, 0, 0, 255}))
        << At(kWidth / 2 + 12, kHeight / 2);
    EXPECT_TRUE(Near(At(2, 2), Rgba{0, 0, 0, 255})) << At(2, 2);
    EXPECT_EQ(renderer->stats().eyes, 1);
    EXPECT_GE(renderer->stats().drawCalls[0], 1);
}

}  // namespace
}  // namespace engine::testing
