// A headset that brings its own views: each drawn from its eye, through its projection, into its
// place in the headset's framebuffer, with no lens pass of the game's.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <vector>

#include "RenderFixture.h"
#include "engine/xr/XR.h"

namespace engine::testing {
namespace {

class HeadsetViews : public RenderFixture {
  protected:
    void SetUp() override {
        RenderFixture::SetUp();
        if (IsSkipped() || HasFailure()) return;
        renderer->showReticle = false;
        camera->backgroundColor = {0, 0, 1, 1};
        Box({0, 0, 3}, {1, 0, 0, 1}, {0.1f, 4, 0.1f});  // a thin post straight ahead
    }

    // The mean column of the post's red pixels in [x0, x1) on row y; -1 when none.
    float PostAt(int x0, int x1, int y) {
        float sum = 0;
        int n = 0;
        for (int x = x0; x < x1; ++x)
            if (At(x, y).r > 128 && At(x, y).b < 64) sum += float(x), ++n;
        return n ? sum / float(n) : -1.f;
    }

    // The target's own framebuffer split into a left and a right view.
    HeadsetFrame SideBySide(glm::mat4 leftView, glm::mat4 rightView, glm::mat4 leftProj,
                            glm::mat4 rightProj) {
        HeadsetFrame f;
        f.framebuffer = target->framebuffer();
        f.width = kWidth;
        f.height = kHeight;
        f.viewCount = 2;
        f.views[0] = {0, 0, kWidth / 2, kHeight, leftView, leftProj};
        f.views[1] = {kWidth / 2, 0, kWidth / 2, kHeight, rightView, rightProj};
        return f;
    }
};

// 90 degrees high over a 160 x 180 view.
const glm::mat4 kSquare = glm::perspective(glm::radians(90.f), 160.f / 180.f, 0.1f, 100.f);

TEST_F(HeadsetViews, EachViewSeesFromItsEyeThroughItsProjectionInItsViewport) {
    // Where the post (3 m ahead) lands in each half, worked out by hand from the matrices.
    struct Case {
        const char* name;
        glm::mat4 leftView, rightView, leftProj, rightProj;
        float leftColumn, rightColumn;
    } cases[] = {
        // Eyes half a metre left and right of the head: x = 0.5 at 3 m is 0.1875 of the half
        // width (1.125 * 0.5 / 3) right of the centre for the left eye, left of it for the
        // right eye.
        {"eyes apart", glm::translate(glm::mat4(1.f), {0.5f, 0, 0}),
         glm::translate(glm::mat4(1.f), {-0.5f, 0, 0}), kSquare, kSquare, 95, 160 + 65},
        // The head's own eye with off-centre frusta: one reaching further left puts straight
        // ahead half way to the right edge, the mirror one half way to the left edge.
        {"off-centre projections", glm::mat4(1.f), glm::mat4(1.f),
         glm::frustum(-0.06f, 0.02f, -0.045f, 0.045f, 0.1f, 100.f),
         glm::frustum(-0.02f, 0.06f, -0.045f, 0.045f, 0.1f, 100.f), 120, 160 + 40},
        // An eye turned 30 degrees to the left sees ahead to its right: tan 30 * 1.125 of the
        // half width.
        {"a turned eye", glm::rotate(glm::mat4(1.f), glm::radians(-30.f), {0, 1, 0}),
         glm::mat4(1.f), kSquare, kSquare, 80 + 0.57735f * 1.125f * 80, 160 + 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        renderer->RenderViews(SideBySide(c.leftView, c.rightView, c.leftProj, c.rightProj));
        EXPECT_NEAR(PostAt(0, kWidth / 2, kHeight / 2), c.leftColumn, 1.5f);
        EXPECT_NEAR(PostAt(kWidth / 2, kWidth, kHeight / 2), c.rightColumn, 1.5f);
        EXPECT_EQ(renderer->stats().eyes, 2);
    }
}

TEST_F(HeadsetViews, OnlyTheViewportsOfTheFramebufferAreDrawn) {
    camera->backgroundColor = {0, 1, 0, 1};
    Frame();  // the screen's picture: green around the post
    camera->backgroundColor = {0, 0, 1, 1};
    HeadsetFrame top;
    top.framebuffer = target->framebuffer();
    top.width = kWidth;
    top.height = kHeight;
    top.viewCount = 1;
    top.views[0] = {0,
                    kHeight / 2,
                    kWidth,
                    kHeight / 2,
                    glm::mat4(1.f),
                    glm::perspective(glm::radians(60.f), 2.f * kWidth / kHeight, 0.1f, 100.f)};
    renderer->RenderViews(top);
    EXPECT_EQ(renderer->stats().eyes, 1);
    EXPECT_TRUE(Near(At(5, kHeight - 5), {0, 0, 255, 255})) << At(5, kHeight - 5);
    EXPECT_NEAR(PostAt(0, kWidth, kHeight * 3 / 4), kWidth / 2, 1.5f);
    EXPECT_TRUE(Near(At(5, 5), {0, 255, 0, 255})) << "left as it was: " << At(5, 5);
}

TEST_F(HeadsetViews, WhileSetTheFramesGoToTheHeadsetWithoutTheLensPass) {
    // The game's own viewer is on (stereo, lens distortion): its corners fall outside the
    // lens. The headset's views have none of that, and the screen comes back when it goes.
    XR& xr = world->Service<XR>();
    xr.LoadDeviceByName("cardboard");
    Frame();
    xr.SetEnabled(true);
    const HeadsetFrame frame =
        SideBySide(glm::translate(glm::mat4(1.f), {0.5f, 0, 0}),
                   glm::translate(glm::mat4(1.f), {-0.5f, 0, 0}), kSquare, kSquare);
    renderer->SetHeadsetFrame(&frame);
    Frame();
    EXPECT_FALSE(renderer->stats().distortion);
    EXPECT_TRUE(Near(At(1, kHeight - 2), {0, 0, 255, 255})) << At(1, kHeight - 2);
    EXPECT_NEAR(PostAt(0, kWidth / 2, kHeight / 2), 95, 1.5f);
    renderer->SetHeadsetFrame(nullptr);
    Frame();
    EXPECT_TRUE(renderer->stats().distortion);
    EXPECT_TRUE(Near(At(1, kHeight - 2), {0, 0, 0, 255})) << At(1, kHeight - 2);
}

}  // namespace
}  // namespace engine::testing
