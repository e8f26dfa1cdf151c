// The quads an image is drawn with: what part of its rectangle each fill shows, and that the
// sprite's texture stays pinned to the rectangle (a cut quad shows a cut texture, not a
// squeezed one).
#include <gtest/gtest.h>

#include <cmath>
#include <glm/geometric.hpp>
#include <string>

#include "engine/ui/ImageFill.h"

using namespace engine;

namespace {

const Rect kRect{{10, 20}, {110, 70}};  // wider than tall: a sweep is measured in its own frame

glm::vec2 PointAt(glm::vec2 uv) {
    return kRect.min + uv * kRect.size();
}

float Cross(glm::vec2 a, glm::vec2 b) {
    return a.x * b.y - a.y * b.x;
}

// Whether a point lies inside a convex quad, whichever way round it goes; a repeated corner
// (a triangle) is allowed.
bool Inside(const UiQuad& q, glm::vec2 p) {
    int sign = 0;
    for (size_t i = 0; i < 4; ++i) {
        glm::vec2 a = q[i].position, b = q[(i + 1) % 4].position;
        if (glm::distance(a, b) < 1e-6f) continue;
        float c = Cross(b - a, p - a);
        if (std::abs(c) < 1e-6f) continue;
        int s = c > 0 ? 1 : -1;
        if (sign != 0 && s != sign) return false;
        sign = s;
    }
    return sign != 0;
}

bool Shows(const ImageQuads& quads, glm::vec2 uv) {
    for (const UiQuad& q : quads)
        if (Inside(q, PointAt(uv))) return true;
    return false;
}

// Every corner's texture coordinate is where it lies in the rectangle.
void ExpectPinnedTexture(const ImageQuads& quads) {
    for (const UiQuad& q : quads)
        for (const UiVertex& v : q) {
            glm::vec2 at = (v.position - kRect.min) / kRect.size();
            EXPECT_NEAR(v.uv.x, at.x, 1e-5f);
            EXPECT_NEAR(v.uv.y, at.y, 1e-5f);
            EXPECT_GE(v.uv.x, -1e-6f);
            EXPECT_LE(v.uv.x, 1 + 1e-6f);
            EXPECT_GE(v.uv.y, -1e-6f);
            EXPECT_LE(v.uv.y, 1 + 1e-6f);
        }
}

ImageFill Filled(FillMethod method, int origin, float amount, bool clockwise = true) {
    ImageFill f;
    f.type = ImageType::Filled;
    f.method = method;
    f.origin = origin;
    f.amount = amount;
    f.clockwise = clockwise;
    return f;
}

// A simple or linearly filled image is one quad, the part of the rectangle from `lo` to `hi`
// (fractions of the rectangle, which are also the texture's coordinates), or nothing.
struct LinearCase {
    const char* name;
    ImageFill fill;
    int quads;
    glm::vec2 lo, hi;
};

TEST(ImageFill, ASimpleOrLinearFillIsOneQuadCutFromItsOrigin) {
    ImageFill simple;
    simple.amount = 0.f;  // a simple image ignores the amount
    const LinearCase cases[] = {
        {"simple", simple, 1, {0, 0}, {1, 1}},
        {"horizontal from the left, a quarter",
         Filled(FillMethod::Horizontal, 0, 0.25f),
         1,
         {0, 0},
         {0.25f, 1}},
        {"horizontal from the right, a quarter",
         Filled(FillMethod::Horizontal, 1, 0.25f),
         1,
         {0.75f, 0},
         {1, 1}},
        {"horizontal, full", Filled(FillMethod::Horizontal, 0, 1), 1, {0, 0}, {1, 1}},
        {"horizontal, empty", Filled(FillMethod::Horizontal, 0, 0), 0, {}, {}},
        {"vertical from the bottom, a half",
         Filled(FillMethod::Vertical, 0, 0.5f),
         1,
         {0, 0},
         {1, 0.5f}},
        {"vertical from the top, 0.3", Filled(FillMethod::Vertical, 1, 0.3f), 1, {0, 0.7f}, {1, 1}},
        {"vertical, full from the top", Filled(FillMethod::Vertical, 1, 1), 1, {0, 0}, {1, 1}},
        {"vertical, empty", Filled(FillMethod::Vertical, 1, 0), 0, {}, {}},
        {"an origin past 1 reads as the left",
         Filled(FillMethod::Horizontal, 3, 0.5f),
         1,
         {0, 0},
         {0.5f, 1}},
        {"an amount past 1 reads as full", Filled(FillMethod::Horizontal, 1, 7), 1, {0, 0}, {1, 1}},
        {"a negative amount shows nothing", Filled(FillMethod::Horizontal, 0, -1), 0, {}, {}},
        {"a NaN amount shows nothing", Filled(FillMethod::Vertical, 0, std::nanf("")), 0, {}, {}},
    };
    for (const LinearCase& c : cases) {
        SCOPED_TRACE(c.name);
        ImageQuads quads = LayOutImage(c.fill, kRect);
        ASSERT_EQ(quads.count, c.quads);
        if (c.quads == 0) continue;
        const UiQuad& q = quads.quads[0];
        const glm::vec2 corners[4] = {c.lo, {c.hi.x, c.lo.y}, c.hi, {c.lo.x, c.hi.y}};
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_NEAR(q[i].position.x, PointAt(corners[i]).x, 1e-4f) << "corner " << i;
            EXPECT_NEAR(q[i].position.y, PointAt(corners[i]).y, 1e-4f) << "corner " << i;
        }
        ExpectPinnedTexture(quads);
    }
}

// A radial fill, sampled at named points of the rectangle (fractions, (0, 0) bottom left).
struct RadialCase {
    const char* name;
    int origin;
    bool clockwise;
    float amount;
    int quads;
    std::vector<glm::vec2> shown, hidden;
};

TEST(ImageFill, ARadialFillSweepsFromItsOriginEitherWay) {
    const glm::vec2 upperRight{0.75f, 0.75f}, upperLeft{0.25f, 0.75f}, lowerRight{0.75f, 0.25f},
        lowerLeft{0.25f, 0.25f};
    const RadialCase cases[] = {
        {"from the top clockwise, a quarter",
         2,
         true,
         0.25f,
         1,
         {upperRight},
         {upperLeft, lowerRight, lowerLeft}},
        {"from the top counter-clockwise, a quarter",
         2,
         false,
         0.25f,
         1,
         {upperLeft},
         {upperRight, lowerRight, lowerLeft}},
        {"from the bottom clockwise, a quarter",
         0,
         true,
         0.25f,
         1,
         {lowerLeft},
         {upperLeft, upperRight, lowerRight}},
        {"from the bottom counter-clockwise, a quarter",
         0,
         false,
         0.25f,
         1,
         {lowerRight},
         {upperLeft, upperRight, lowerLeft}},
        {"from the right counter-clockwise, a half",
         1,
         false,
         0.5f,
         2,
         {upperLeft, upperRight},
         {lowerLeft, lowerRight}},
        {"from the right clockwise, a half",
         1,
         true,
         0.5f,
         2,
         {lowerLeft, lowerRight},
         {upperLeft, upperRight}},
        {"from the left clockwise, three quarters",
         3,
         true,
         0.75f,
         3,
         {upperLeft, upperRight, lowerRight},
         {lowerLeft}},
        {"from the left counter-clockwise, three quarters",
         3,
         false,
         0.75f,
         3,
         {lowerLeft, lowerRight, upperRight},
         {upperLeft}},
        // An eighth reaches the corner: near the start shows, past the diagonal does not.
        {"from the bottom clockwise, an eighth",
         0,
         true,
         0.125f,
         1,
         {{0.4f, 0.05f}, {0.1f, 0.05f}},
         {{0.05f, 0.3f}, {0.6f, 0.05f}}},
        // Past the diagonal the swept edge meets the next side.
        {"from the top clockwise, 0.2",
         2,
         true,
         0.2f,
         1,
         {{0.95f, 0.7f}, {0.6f, 0.95f}},
         {{0.95f, 0.55f}, {0.4f, 0.95f}}},
        {"empty", 2, true, 0.f, 0, {}, {upperLeft, upperRight, lowerLeft, lowerRight}},
        {"full",
         2,
         false,
         1.f,
         4,
         {upperLeft, upperRight, lowerLeft, lowerRight, {0.5f, 0.99f}},
         {}},
        {"an origin past 3 reads as the left", 9, true, 0.25f, 1, {upperLeft}, {upperRight}},
        {"an origin below 0 reads as the bottom", -4, true, 0.25f, 1, {lowerLeft}, {lowerRight}},
    };
    for (const RadialCase& c : cases) {
        SCOPED_TRACE(c.name);
        ImageQuads quads =
            LayOutImage(Filled(FillMethod::Radial360, c.origin, c.amount, c.clockwise), kRect);
        EXPECT_EQ(quads.count, c.quads);
        for (glm::vec2 p : c.shown) EXPECT_TRUE(Shows(quads, p)) << p.x << ", " << p.y;
        for (glm::vec2 p : c.hidden) EXPECT_FALSE(Shows(quads, p)) << p.x << ", " << p.y;
        ExpectPinnedTexture(quads);
    }
}

// Over a grid of the rectangle, a radial fill shows exactly the points whose angle from the
// origin, the fill's way round and measured in the rectangle's own frame, is within the
// amount's share of a turn.
TEST(ImageFill, ARadialFillShowsExactlyTheSweptPoints) {
    const glm::vec2 starts[4] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
    for (int origin = 0; origin < 4; ++origin)
        for (bool clockwise : {true, false})
            for (float amount : {0.05f, 0.2f, 0.4f, 0.5f, 0.66f, 0.9f, 0.999f}) {
                SCOPED_TRACE("origin " + std::to_string(origin) +
                             (clockwise ? " clockwise " : " counter-clockwise ") +
                             std::to_string(amount));
                ImageQuads quads =
                    LayOutImage(Filled(FillMethod::Radial360, origin, amount, clockwise), kRect);
                const float a0 = std::atan2(starts[origin].y, starts[origin].x);
                int wrong = 0;
                for (int j = 0; j < 24; ++j)
                    for (int i = 0; i < 24; ++i) {
                        glm::vec2 uv{(float(i) + 0.5f) / 24, (float(j) + 0.5f) / 24};
                        glm::vec2 p = uv * 2.f - 1.f;
                        float turn =
                            (clockwise ? a0 - std::atan2(p.y, p.x) : std::atan2(p.y, p.x) - a0) /
                            6.2831853f;
                        turn -= std::floor(turn);
                        if (std::abs(turn - amount) < 2e-3f || turn < 2e-3f) continue;  // edges
                        wrong += Shows(quads, uv) != (turn <= amount);
                    }
                EXPECT_EQ(wrong, 0);
            }
}

TEST(ImageFill, AnImageComponentIsLaidOutByItsOwnFields) {
    Image img;
    img.imageType = ImageType::Filled;
    img.fillMethod = FillMethod::Vertical;
    img.fillOrigin = 1;
    img.SetFillAmount(0.25f);
    ImageQuads quads = LayOutImage(img, kRect);
    ASSERT_EQ(quads.count, 1);
    EXPECT_TRUE(Shows(quads, {0.5f, 0.9f}));
    EXPECT_FALSE(Shows(quads, {0.5f, 0.6f}));
    img.imageType = ImageType::Simple;
    EXPECT_TRUE(Shows(LayOutImage(img, kRect), {0.5f, 0.1f}));
}

}  // namespace
