// The loading screen: the old scene and the screen go on frame by frame while the worker
// reads, the screen survives the change and goes when the mesh is in, a broken scene leaves
// the current one, and the shipped mesh is taken only for the geometry it was made from.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/World.h"
#include "engine/links/LinkButton.h"
#include "engine/links/Links.h"
#include "engine/loading/LoadingScreen.h"
#include "engine/loading/SceneLoader.h"
#include "engine/nav/NavMeshCache.h"
#include "engine/nav/NavigationSystem.h"
#include "engine/nav/SceneGeometry.h"
#include "engine/terrain/Terrain.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/UiTypes.h"

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace fs = std::filesystem;
constexpr float kFrame = 1.f / 60.f;

void Write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// Enough objects that reading the level takes the worker a good many short frames.
std::string Crowd() {
    std::string out;
    for (int i = 0; i < 4000; ++i)
        out += std::string(i ? "," : "") + R"({"name": "Extra", "position": [1, 2, 3]})";
    return out;
}

// An asset folder of its own: a level on a small terrain, a broken scene and the screen.
struct Loading {
    fs::path root;
    engine::World world;

    Loading() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root = fs::temp_directory_path() /
               ("deadgaze-loading-" + std::to_string(::getpid()) + "-" + info->name());
        fs::remove_all(root);
        Write(root / "scenes/level.scene.json", R"({"objects": [
            {"name": "Ground", "components": [{"type": "Terrain", "size": [40, 2, 40],
             "resolution": 33, "noiseSeed": 3}]},
            {"name": "Arrived"}, {"name": "Crowd", "children": [)" +
                                                    Crowd() + "]}]}");
        Write(root / "scenes/broken.scene.json",
              R"({"objects": [{"name": "X", "components": [{"type": "NoSuchThing"}]}]})");
        Write(root / "templates/screen.json", R"({"name": "Screen",
            "components": [{"type": "Canvas"}],
            "children": [
              {"id": "bar", "name": "Bar", "components": [{"type": "Slider", "interactable": false}]},
              {"id": "ring", "name": "Ring", "components": [
                {"type": "Image", "imageType": "Filled", "fillMethod": "Radial360", "fillAmount": 0},
                {"type": "RadialFill", "slider": {"ref": "bar"}, "image": {"ref": "ring"}}]},
              {"id": "link", "name": "Link", "components": [{"type": "Image"},
                {"type": "Button", "onClick": [{"target": {"ref": "link"}, "component": "LinkButton",
                 "method": "Open"}]},
                {"type": "LinkButton", "url": "https://example.org/deadgaze"}]}]})");
        world.assets().SetRoot(root.string());
        world.types().Add<engine::Terrain>("Terrain");
        engine::RegisterUiTypes(world.types());
        engine::RegisterLoadingTypes(world.types());
        engine::RegisterLinksTypes(world.types());
        world.Service<engine::NavigationSystem>().SetCacheDir("");
        world.AddScene("menu", [](engine::World& w) { w.CreateObject("Menu"); });
        world.LoadSceneNow("menu");
        loader().paceSeconds = 0.01f;  // fixed frames wait for the worker as a screen's would
    }
    ~Loading() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    engine::SceneLoader& loader() { return world.Service<engine::SceneLoader>(); }
    engine::TemplateRef Screen() {
        return engine::TemplateRef(world.assets().LoadTemplate("screen", world.types()));
    }
    // Frames until the loader is idle; false when it never gets there.
    bool RunUntilLoaded(int maxFrames = 2000) {
        for (int i = 0; i < maxFrames && loader().busy(); ++i) world.Tick(kFrame);
        return !loader().busy();
    }
    // The level's mesh, made in a world of its own, written as the shipped file with `key`.
    void ShipMesh(bool rightKey) {
        engine::World other;
        other.assets().SetRoot(root.string());
        other.types().Add<engine::Terrain>("Terrain");
        other.Service<engine::NavigationSystem>().ExpectMesh();
        ASSERT_TRUE(other.LoadSceneNow("level"));
        auto& nav = other.Service<engine::NavigationSystem>();
        auto made =
            engine::PrepareNavMesh(engine::GatherSceneGeometry(other), nav.buildSettings, "", "");
        ASSERT_TRUE(made.mesh->ready());
        ASSERT_TRUE(engine::WriteNavMeshFile((root / "nav/level.navmesh").string(),
                                             rightKey ? made.key : made.key + 1, *made.mesh,
                                             nullptr));
    }
};

TEST(SceneLoader, ChangesBehindTheScreenWhileTheFramesGoOn) {
    Loading l;
    l.loader().paceSeconds = 0;  // frames as short as the machine makes them
    ASSERT_TRUE(l.loader().ChangeScene("level", l.Screen()));
    engine::GameObject* screen = l.loader().screen();
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(l.loader().ChangeScene("level"));  // one change at a time
    EXPECT_THAT(l.world.log().lines(), Contains(HasSubstr("still loading")));

    int framesInMenu = 0, ringMismatches = 0;
    float lastProgress = 0;
    bool progressFell = false;
    auto* ring = screen->transform().Find("Ring")->gameObject().GetComponent<engine::Image>();
    auto* bar = screen->transform().Find("Bar")->gameObject().GetComponent<engine::Slider>();
    // Bounded by the clock, not a frame count: unpaced frames on a loaded machine can number
    // millions before the worker is through.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (l.loader().busy() && std::chrono::steady_clock::now() < giveUp) {
        const bool inMenu = l.world.sceneName() == "menu";
        l.world.Tick(kFrame);
        framesInMenu += inMenu;
        if (l.loader().busy()) {
            ASSERT_EQ(l.loader().screen(), screen);  // the screen survives the change
            progressFell |= l.loader().progress() < lastProgress;
            lastProgress = l.loader().progress();
            ringMismatches += std::abs(ring->fillAmount() - bar->normalizedValue()) > 1e-6f;
        }
    }
    // The change was not made inside ChangeScene: the old scene ran on at least one frame
    // (how many more depends on how fast the worker reads, on a busy machine as few as one).
    EXPECT_GE(framesInMenu, 1);
    EXPECT_FALSE(progressFell);
    EXPECT_EQ(ringMismatches, 0);
    EXPECT_EQ(l.world.sceneName(), "level");
    EXPECT_NE(l.world.Find("Arrived"), nullptr);
    EXPECT_EQ(l.world.Find("Menu"), nullptr);
    l.world.Tick(kFrame);
    EXPECT_EQ(l.world.Find("Screen"), nullptr);  // gone with the load
    EXPECT_TRUE(l.world.Service<engine::NavigationSystem>().mesh().ready());
    EXPECT_THAT(l.world.log().lines(), Contains(HasSubstr("loading: \"level\" done")));
}

// In lockstep the load spans the same frames whatever the worker's speed: the old scene runs
// the screen's frames, then the frame waits for the worker, so the level arrives on one frame.
TEST(SceneLoader, InLockstepALoadTakesTheSameFramesOnEveryRun) {
    std::vector<int> arrivals;
    for (float pace : {0.f, 0.05f}) {
        Loading l;
        l.loader().paceSeconds = pace;  // how long a frame would wait otherwise
        l.loader().lockstepFrames = 12;
        ASSERT_TRUE(l.loader().ChangeScene("level", l.Screen()));
        int frames = 0;
        while (l.world.sceneName() == "menu" && frames < 100) {
            l.world.Tick(kFrame);
            ++frames;
        }
        arrivals.push_back(frames);
        EXPECT_TRUE(l.RunUntilLoaded(3));
        EXPECT_THAT(l.world.log().lines(), Contains("loading: \"level\" done in 0.22 s"));
    }
    EXPECT_THAT(arrivals, ElementsAre(12, 12));
}

TEST(SceneLoader, ABrokenSceneIsReportedAndTheCurrentOneStays) {
    Loading l;
    ASSERT_TRUE(l.loader().ChangeScene("broken", l.Screen()));
    ASSERT_TRUE(l.RunUntilLoaded());
    l.world.Tick(kFrame);
    EXPECT_EQ(l.world.sceneName(), "menu");
    EXPECT_NE(l.world.Find("Menu"), nullptr);
    EXPECT_EQ(l.world.Find("Screen"), nullptr);
    EXPECT_THAT(l.world.log().lines(), Contains(HasSubstr("NoSuchThing")));
    EXPECT_THAT(l.world.log().lines(), Contains("cannot load scene \"broken\""));
    EXPECT_TRUE(l.loader().ChangeScene("level"));  // and the next change goes ahead
    EXPECT_TRUE(l.RunUntilLoaded());
}

// The shipped mesh is read by the worker and taken only when the built scene's geometry has
// its key; a stale one is noticed and the mesh made anew off the main thread.
TEST(SceneLoader, TakesTheShippedMeshOnlyForItsOwnGeometry) {
    for (bool rightKey : {true, false}) {
        Loading l;
        l.ShipMesh(rightKey);
        ASSERT_TRUE(l.loader().ChangeScene("level"));
        ASSERT_TRUE(l.RunUntilLoaded());
        auto& nav = l.world.Service<engine::NavigationSystem>();
        EXPECT_TRUE(nav.mesh().ready());
        EXPECT_EQ(nav.meshSource(),
                  rightKey ? engine::NavMeshSource::Shipped : engine::NavMeshSource::Built);
        EXPECT_EQ(std::count_if(l.world.log().lines().begin(), l.world.log().lines().end(),
                                [](auto& s) {
                                    return s.find("belongs to other geometry") != std::string::npos;
                                }),
                  rightKey ? 0 : 1);
    }
}

// A behaviour may change scene directly while the worker reads the level or makes its mesh:
// the scene that came stays, with its own navigation; the worker's result is dropped, the
// level never arrives late and its mesh never lands in the other scene.
TEST(SceneLoader, ASceneChangeDuringALoadDropsTheStaleResult) {
    using Stage = engine::SceneLoader::Stage;
    for (const Stage during : {Stage::Reading, Stage::Navigating}) {
        SCOPED_TRACE(during == Stage::Reading ? "reading" : "navigating");
        Loading l;
        l.world.AddScene("other", [](engine::World& w) { w.CreateObject("Other"); });
        // Reading: the screen's frames come first, so the change lands while the worker reads.
        // Navigating: frames that never wait, so the change lands while the mesh is made.
        l.loader().paceSeconds = 0;
        if (during == Stage::Reading) l.loader().lockstepFrames = 12;
        ASSERT_TRUE(l.loader().ChangeScene("level", l.Screen()));
        // Bounded by the clock: unpaced frames on a loaded machine can number millions.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (l.loader().stage() != during && std::chrono::steady_clock::now() < giveUp)
            l.world.Tick(kFrame);
        ASSERT_EQ(l.loader().stage(), during);
        l.world.LoadScene("other");  // as the level controller's exits do
        l.world.Tick(kFrame);
        EXPECT_FALSE(l.loader().busy());
        EXPECT_THAT(l.world.log().lines(), Contains("loading: \"level\" replaced by \"other\""));
        l.world.RunFrames(30);
        l.world.Tick(kFrame);
        EXPECT_EQ(l.world.sceneName(), "other");
        EXPECT_NE(l.world.Find("Other"), nullptr);
        EXPECT_EQ(l.world.Find("Arrived"), nullptr);
        EXPECT_EQ(l.world.Find("Screen"), nullptr);
        auto& nav = l.world.Service<engine::NavigationSystem>();
        EXPECT_FALSE(nav.waitingForMesh());
        EXPECT_FALSE(nav.mesh().ready()) << "the level's mesh in a scene without ground";
        EXPECT_THAT(l.world.log().lines(),
                    ::testing::Not(Contains(HasSubstr("loading: \"level\" done"))));
        // The next change goes ahead.
        l.loader().paceSeconds = 0.01f;
        l.loader().lockstepFrames = 0;
        ASSERT_TRUE(l.loader().ChangeScene("level"));
        ASSERT_TRUE(l.RunUntilLoaded());
        EXPECT_EQ(l.world.sceneName(), "level");
        EXPECT_TRUE(nav.mesh().ready());
    }
}

TEST(SceneLoader, TheScreensLinkButtonOpensOnlyWellFormedLinks) {
    Loading l;
    auto opener = std::make_unique<engine::RecordingLinkOpener>();
    auto* recorded = opener.get();
    l.world.Service<engine::Links>().SetOpener(std::move(opener));
    ASSERT_TRUE(l.loader().ChangeScene("level", l.Screen()));
    engine::GameObject& link = l.loader().screen()->transform().Find("Link")->gameObject();
    link.RequireComponent<engine::Button>().Press();
    link.RequireComponent<engine::LinkButton>().url = "javascript:alert(1)";
    link.RequireComponent<engine::Button>().Press();
    EXPECT_THAT(recorded->launched, ElementsAre("https://example.org/deadgaze"));
    EXPECT_THAT(l.world.log().lines(), Contains("link refused: javascript:alert(1)"));
    EXPECT_TRUE(l.RunUntilLoaded());
}

}  // namespace
