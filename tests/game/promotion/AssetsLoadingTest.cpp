// The more-games download in a small menu world, against real servers on 127.0.0.1: the
// shipped bundle arrives, is cached, served again without a request and fetched afresh after
// the cache is cleared; every way a fetch can fail is one error line and "Bundle failed load",
// with no panel and nothing kept, and the next good fetch still brings the panel.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/bundles/BundleServer.h"
#include "engine/bundles/Bundles.h"
#include "engine/links/Links.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "game/Types.h"
#include "game/promotion/AssetsLoading.h"
#include "game/promotion/MoreGames.h"
#include "game/promotion/PromotionConfig.h"
#include "tests/engine/bundles/BundleKit.h"
#include "tests/engine/bundles/LoopbackServer.h"

namespace {

using bundlestest::Answer;
using bundlestest::LoopbackServer;
using bundlestest::TempDir;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// The bundle the game ships, packed from its sources.
std::string ShippedBundle() {
    // EXPECT is used because ASSERT cannot return from a function that gives back a value. A
    // failed pack is recorded with its error text, and the caller still receives whatever bytes
    // there are.
    std::string bytes, error;
    EXPECT_TRUE(engine::PackBundle(std::string(DEADGAZE_ASSETS_DIR) + "/bundles/moregames",
                                   "moregames", 0, &bytes, &error))
        << error;
    return bytes;
}

// Serves the packed bundle from its own temporary directory. The directory is declared before the
// server because the server is constructed from its path, and so it is also destroyed after the
// server.
struct ShippedServer {
    TempDir dir{"-served"};
    engine::BundleServer server{dir.str()};
    ShippedServer() {
        bundlestest::WriteFile(dir.path / "moregames.bundle", ShippedBundle());
        std::string error;
        // Port 0 lets the system pick a free port, and url() reads the chosen one back, so a URL
        // is only usable once this constructor has run.
        EXPECT_TRUE(server.Start(0, &error)) << error;
    }
    std::string url() const {
        return "http://127.0.0.1:" + std::to_string(server.port()) + "/moregames";
    }
};

// The menu as far as the download needs it: the canvas and the screen.
struct Menu {
    engine::World world;
    engine::GameObject* canvas = nullptr;
    // Points into the opener that the world's Links service owns, so it must not be used after the
    // world is gone.
    engine::RecordingLinkOpener* links = nullptr;
    explicit Menu(const std::string& cacheDir) {
        // The bundle's template names its components by type string, such as "MoreGames", so the
        // types are registered before anything is loaded.
        game::RegisterTypes(world.types());
        world.Service<engine::Screen>().SetSize(1024, 600);
        auto& bundles = world.Service<engine::Bundles>();
        bundles.SetCacheDir(cacheDir);
        // Short limits in seconds, so that a fetch that hangs ends the test soon. Fields not set
        // here keep their defaults.
        engine::FetchLimits quick;
        quick.connectTimeout = 1;
        quick.totalTimeout = 2;
        bundles.SetLimits(quick);
        auto rec = std::make_unique<engine::RecordingLinkOpener>();
        // The pointer is taken before the move, since rec is null afterwards.
        links = rec.get();
        world.Service<engine::Links>().SetOpener(std::move(rec));
        canvas = &world.CreateObject("CanvasMainMenu");
        canvas->AddComponent<engine::RectTransform>();
        canvas->AddComponent<engine::Canvas>();
    }
    // Starts one download. The object is switched off before the component is added, so awake
    // cannot run with the default URL and cache flag. Calling it again in the same menu starts
    // another download beside the first one's results.
    game::AssetsLoading& Loader(const std::string& url, bool clear = false) {
        auto& o = world.CreateObject("AssetsLoading");
        o.SetActive(false);
        auto& a = o.AddComponent<game::AssetsLoading>();
        a.mUri = url;
        a.mClearCache = clear;
        o.SetActive(true);  // awake now, with the fields set
        return a;
    }
    // Runs until the download has ended one way or the other.
    bool Settle(size_t endings = 1) {
        // Each download ends by writing one of the two lines counted here. The log is never
        // emptied, so the counts add up over the menu's life: a second download in the same menu
        // needs Settle(2). The extra frame is skipped when the wait itself gives false.
        return bundlestest::TickUntil(world,
                                      [&] {
                                          return world.log().Count("Bundle failed load") +
                                                     world.log().Count("Loaded MoreGames") >=
                                                 endings;
                                      }) &&
               (world.Tick(0.02f), true);  // one more frame: the clone's start
    }
    std::vector<game::MoreGames*> panels() { return world.FindObjectsOfType<game::MoreGames>(); }
    size_t ErrorLines(const std::string& url) {
        // Counts the lines that begin with the prefix. The colon and space after the URL keep a
        // longer URL with the same beginning from being counted.
        size_t n = 0;
        for (auto& l : world.log().lines())
            if (l.rfind("bundle " + url + ": ", 0) == 0) ++n;
        return n;
    }
};

// True only when strtod consumes the whole string: "0.5" passes and "0.5x" does not. The empty
// string needs its own test, because there the end pointer already stands on the terminating zero.
bool IsNumber(const std::string& s) {
    char* end = nullptr;
    std::strtod(s.c_str(), &end);
    return !s.empty() && end && *end == '\0';
}

// Three menus in turn share one server and one cache directory. The server's request count tells a
// download from a cache hit: 1 after the first menu, still 1 after the second, 2 after the cleared
// one.
TEST(AssetsLoading, DownloadsThePanelOnceAndServesItFromTheCacheUntilCleared) {
    ShippedServer served;
    TempDir cache;
    {
        Menu menu(cache.str());
        menu.Loader(served.url());
        ASSERT_TRUE(menu.Settle());
        const auto& lines = menu.world.log().lines();
        auto success = std::find(lines.begin(), lines.end(), "Success");
        ASSERT_NE(success, lines.end());
        EXPECT_TRUE(IsNumber(lines.front())) << lines.front();  // progress comes first
        // Guards the two reads below: "Success" itself and two more lines make a distance of at
        // least 3.
        ASSERT_GE(lines.end() - success, 3);
        EXPECT_EQ(success[1], "Loaded MoreGames");
        EXPECT_EQ(success[2], "moregames");
        EXPECT_EQ(served.server.requests(), 1);

        auto panels = menu.panels();
        ASSERT_EQ(panels.size(), 1u);
        engine::GameObject& panel = panels[0]->gameObject();
        EXPECT_EQ(panel.transform().parent(), &menu.canvas->transform());
        EXPECT_EQ(panel.transform().localPosition(), glm::vec3(0, 0, 20));
        // The size set on the Screen in Menu's constructor, so the panel has taken the screen's
        // size.
        EXPECT_EQ(panel.GetComponent<engine::RectTransform>()->size(), glm::vec2(1024, 600));

        // The shipped panel's wiring: open the list, press a title.
        panels[0]->MoreGamesOpenButton->RequireComponent<engine::Button>().Press();
        EXPECT_TRUE(panels[0]->MoreGamesList->activeSelf());
        auto* entry = menu.world.Find("Gearwhistle");
        ASSERT_NE(entry, nullptr);
        entry->RequireComponent<engine::Button>().Press();
        EXPECT_THAT(
            menu.links->launched,
            ::testing::ElementsAre(game::PromotionConfig{}.storeLinkPrefix + "Gearwhistle"));
        EXPECT_EQ(menu.world.faultCount(), 0);
    }
    {
        Menu again(cache.str());  // the menu starts again: the cache has it
        again.Loader(served.url());
        ASSERT_TRUE(again.Settle());
        EXPECT_TRUE(again.world.log().Contains("Success"));
        EXPECT_TRUE(again.world.log().Contains("Loaded MoreGames"));
        EXPECT_EQ(again.panels().size(), 1u);
        // The log reads the same for a cached bundle as for a fetched one, so the unchanged count
        // is the proof that no request was made.
        EXPECT_EQ(served.server.requests(), 1);
    }
    Menu cleared(cache.str());
    cleared.Loader(served.url(), /*clear=*/true);
    // Read before any Tick, so the line has to be written while Loader activates the object.
    EXPECT_EQ(cleared.world.log().lines().front(), "Clear cache !!!!!!!!!!!!!!!!!!!!!!!!");
    ASSERT_TRUE(cleared.Settle());
    EXPECT_EQ(cleared.panels().size(), 1u);
    EXPECT_EQ(served.server.requests(), 2);
}

TEST(AssetsLoading, TheCommandLineUrlWinsOverTheConfiguredOne) {
    ShippedServer served;
    TempDir cache;
    Menu menu(cache.str());
    menu.world.Service<engine::Bundles>().SetUrlOverride(served.url());
    // The configured URL points at a port that refuses connections, so a panel can only have come
    // through the override set above.
    menu.Loader("http://127.0.0.1:" + std::to_string(LoopbackServer::RefusingPort()) + "/x");
    ASSERT_TRUE(menu.Settle());
    EXPECT_EQ(menu.panels().size(), 1u);
}

// One way for a fetch to fail: what the server does, and what the error line says.
struct FailCase {
    const char* name;
    Answer answer;
    std::string body;
    // Text that must occur somewhere in the error line, not the whole line.
    const char* says;
    // 16 << 20 is 16,777,216 bytes. Rows that leave out the last two fields get these defaults; a
    // row that changes only the timeout must still spell out the size.
    uint64_t maxBytes = 16 << 20;
    double totalTimeout = 2;
};

// Flips the lowest bit of the tenth byte from the end. The length stays the same, so only the
// content betrays the damage. The argument is a copy, which leaves the caller's bundle intact; it
// must hold at least ten bytes.
std::string Flipped(std::string b) {
    b[b.size() - 10] ^= 0x01;
    return b;
}

// The forbidden type sits on the child "Body", not on the root, so the check has to go down into
// the children to find it.
std::string ForbiddenPanel() {
    return bundlestest::Pack({{"templates/moregames.json",
                               R"({"name": "moregames", "components": [{"type": "MoreGames"}],
              "children": [{"name": "Body", "components": [{"type": "Rigidbody"}]}]})"}});
}

TEST(AssetsLoading, EveryFailureIsOneLineNoPanelNothingKeptAndTheNextFetchWorks) {
    const std::string shipped = ShippedBundle();
    const FailCase cases[] = {
        {"not found", Answer::Status404, "", "HTTP 404"},
        {"connection refused", Answer::Whole, "", "connect"},
        {"reset mid-body", Answer::ResetMidBody, shipped, ""},
        {"truncated", Answer::CloseMidBody, shipped, "partial"},
        {"slower than the timeout", Answer::Trickle, shipped, "timed out", 16 << 20, 0.5},
        {"larger than the limit", Answer::Whole, shipped, "larger than the limit", 4096},
        {"larger than the limit, no length", Answer::NoLength, shipped, "larger than the limit",
         4096},
        {"a bad hash", Answer::Whole, Flipped(shipped), "does not match its SHA-256"},
        {"a forbidden component type", Answer::Whole, ForbiddenPanel(),
         "component type \"Rigidbody\" is not allowed"},
        {"not a bundle", Answer::Whole, "<html>hello</html>", "not a deadgaze bundle"},
    };
    // One working server for all the cases; each case brings its own failing server, cache and
    // menu.
    ShippedServer good;
    for (const FailCase& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackServer server(c.answer, c.body);
        // The refused case ignores the server just started and takes a port where nothing accepts
        // connections.
        const std::string url =
            std::string(c.name) == "connection refused"
                ? "http://127.0.0.1:" + std::to_string(LoopbackServer::RefusingPort()) +
                      "/moregames"
                : server.url();
        TempDir cache;
        Menu menu(cache.str());
        // Starts from the menu's quick limits and replaces two of them, so the connect timeout of
        // 1 second stays.
        engine::FetchLimits limits = menu.world.Service<engine::Bundles>().limits();
        limits.maxBytes = c.maxBytes;
        limits.totalTimeout = c.totalTimeout;
        menu.world.Service<engine::Bundles>().SetLimits(limits);
        menu.Loader(url);
        ASSERT_TRUE(menu.Settle());
        EXPECT_EQ(menu.ErrorLines(url), 1u);
        for (auto& l : menu.world.log().lines())
            if (l.rfind("bundle " + url, 0) == 0) {
                EXPECT_THAT(l, HasSubstr(c.says));
            }
        EXPECT_EQ(menu.world.log().Count("Bundle failed load"), 1u);
        EXPECT_FALSE(menu.world.log().Contains("Success"));
        EXPECT_TRUE(menu.panels().empty());
        // The cache directory is new for each case, so any file found here would come from the
        // failed fetch.
        EXPECT_EQ(bundlestest::CachedFiles(cache.str()), 0);

        // The case's limits would also stop the good fetch, for instance at 4096 bytes, so the
        // defaults are put back first.
        menu.world.Service<engine::Bundles>().SetLimits(engine::FetchLimits{});
        menu.Loader(good.url());  // the menu's next start, in the same run
        // The failure above already counts as one ending. Waiting for a single one would return
        // before the second download has finished.
        ASSERT_TRUE(menu.Settle(2));
        EXPECT_EQ(menu.panels().size(), 1u);
    }
}

TEST(AssetsLoading, ADamagedCacheFileIsDroppedAndTheBundleFetchedAgain) {
    ShippedServer served;
    TempDir cache;
    // The cache file is found from the URL and the number 0. The same pair must lead to the file
    // the menu's own cache uses, or the damage below would go unnoticed.
    const std::string entry = engine::BundleCache(cache.str()).EntryPath(served.url(), 0);
    {
        // The scope ends the first world before its cache file is overwritten.
        Menu first(cache.str());
        first.Loader(served.url());
        ASSERT_TRUE(first.Settle());
    }
    bundlestest::WriteFile(entry, "DGBUNDLE garbage");
    Menu menu(cache.str());
    menu.Loader(served.url());
    ASSERT_TRUE(menu.Settle());
    EXPECT_EQ(menu.world.log().Count("bundle cache: dropped the damaged copy"), 1u);
    // One request filled the cache and one replaced the damaged copy.
    EXPECT_EQ(served.server.requests(), 2);
    EXPECT_EQ(menu.panels().size(), 1u);

    // Damaged again, and now the server is gone: the drop, the error, no panel, no entry.
    bundlestest::WriteFile(entry, "DGBUNDLE garbage");
    const std::string gone =
        "http://127.0.0.1:" + std::to_string(LoopbackServer::RefusingPort()) + "/moregames";
    // This URL differs from the served one and so has its own entry. A damaged file is planted
    // there without any download before it.
    bundlestest::WriteFile(engine::BundleCache(cache.str()).EntryPath(gone, 0), "garbage");
    Menu offline(cache.str());
    offline.Loader(gone);
    ASSERT_TRUE(offline.Settle());
    EXPECT_EQ(offline.world.log().Count("bundle cache: dropped the damaged copy"), 1u);
    EXPECT_EQ(offline.ErrorLines(gone), 1u);
    EXPECT_TRUE(offline.panels().empty());
    // The dropped file must not come back after the failed fetch, so the next start finds no
    // entry.
    EXPECT_FALSE(std::filesystem::exists(engine::BundleCache(cache.str()).EntryPath(gone, 0)));
}

}  // namespace
