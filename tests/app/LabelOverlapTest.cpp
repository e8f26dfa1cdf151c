// The label check that the whole runs use: two labels that show on one canvas and whose ink
// covers the other's are named, whatever the canvas (the flat screen's or one in the world);
// labels side by side, switched off, see-through or on different canvases are not.
#include <gtest/gtest.h>

#include <glm/vec3.hpp>
#include <string>

#include "LabelOverlap.h"
#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace {

engine::GameObject& Canvas(engine::World& world, const char* name, bool worldSpace) {
    engine::GameObject& o = world.CreateObject(name);
    o.AddComponent<engine::RectTransform>().sizeDelta = {700, 420};
    o.AddComponent<engine::Canvas>().renderMode =
        worldSpace ? engine::RenderMode::WorldSpace : engine::RenderMode::ScreenSpaceOverlay;
    if (worldSpace) o.transform().SetLocalScale({0.004f, 0.004f, 0.004f});
    return o;
}

engine::Text& Label(engine::World& world, engine::GameObject& canvas, const char* name,
                    const char* text, glm::vec2 at) {
    engine::GameObject& o = world.CreateObject(name, &canvas.transform());
    auto& rt = o.AddComponent<engine::RectTransform>();
    rt.sizeDelta = {640, 260};  // far wider and taller than its one line, as in the panels
    if (canvas.RequireComponent<engine::Canvas>().renderMode == engine::RenderMode::WorldSpace)
        o.transform().SetLocalPosition({at, 0});
    else
        rt.anchoredPosition = at;
    auto& label = o.AddComponent<engine::Text>();
    label.text = text;
    label.fontSize = 30;
    label.alignment = engine::TextAnchor::MiddleCenter;
    return label;
}

struct Case {
    const char* what;
    bool worldSpace;
    glm::vec2 second;  // where the second label sits; the first is at the middle
    bool shown;        // the second label is switched on and opaque
    bool otherCanvas;  // the second label is on a canvas of its own
    bool overlaps;
};

class LabelCheck : public testing::TestWithParam<Case> {};

TEST_P(LabelCheck, NamesTwoVisibleLabelsOfOneCanvasThatCoverEachOther) {
    const Case& c = GetParam();
    testing_labels::LabelOverlapCheck check;
    std::string why;
    ASSERT_TRUE(check.Load(DEADGAZE_ASSETS_DIR, &why)) << why;
    engine::World world;
    engine::GameObject& panel = Canvas(world, "Panel", c.worldSpace);
    engine::GameObject& other = Canvas(world, "Other", c.worldSpace);
    Label(world, panel, "EndGame", "You made it out.", {0, 50});
    engine::Text& second =
        Label(world, c.otherCanvas ? other : panel, "Test", "Look around you.", c.second);
    if (!c.shown) second.gameObject().SetActive(false);
    world.Tick(0.02f);

    auto found = check.Worst(world, 0.04f);
    ASSERT_EQ(found.has_value(), c.overlaps) << c.what;
    if (!found) return;
    EXPECT_EQ(found->first, "Panel/EndGame");
    EXPECT_EQ(found->second, "Panel/Test");
    EXPECT_EQ(found->secondText, "Look around you.");
    EXPECT_GT(found->share, 0.1f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LabelCheck,
    testing::Values(Case{"one over the other on the screen", false, {0, 50}, true, false, true},
                    Case{"one over the other in the world", true, {0, 50}, true, false, true},
                    Case{"half a line lower still covers", true, {0, 35}, true, false, true},
                    // Rectangles that overlap but ink that does not: one line below the other.
                    Case{"the next line down", true, {0, 10}, true, false, false},
                    Case{"side by side on the screen", false, {0, -150}, true, false, false},
                    Case{"the second switched off", true, {0, 50}, false, false, false},
                    Case{"on another canvas", false, {0, 50}, true, true, false}));

TEST(LabelCheck, ASeeThroughLabelIsNotSeen) {
    testing_labels::LabelOverlapCheck check;
    std::string why;
    ASSERT_TRUE(check.Load(DEADGAZE_ASSETS_DIR, &why)) << why;
    engine::World world;
    engine::GameObject& panel = Canvas(world, "Panel", false);
    Label(world, panel, "A", "You made it out.", {0, 0});
    Label(world, panel, "B", "Look around you.", {0, 0}).color.a = 0;
    world.Tick(0.02f);
    EXPECT_FALSE(check.Worst(world, 0.04f));
}

}  // namespace
