// The world's bundle fetch against real servers on 127.0.0.1: the cache's three ways (first
// download, served from the cache without a request, downloaded again after clearing), a
// damaged cache file, templates that do not fit the registry, refused schemes, and a world
// that closes while a download is still trickling in.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>

#include "engine/bundles/BundleServer.h"
#include "engine/bundles/Bundles.h"
#include "engine/ui/Image.h"
#include "engine/ui/UiTypes.h"
#include "tests/engine/bundles/BundleKit.h"
#include "tests/engine/bundles/LoopbackServer.h"

namespace {

using bundlestest::TempDir;
using bundlestest::TickUntil;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// The sprite path is relative to the bundle, and the position is off the origin, so a test can
// tell that both came through the template: the clone must stand at (1, 2, 3) and its sprite must
// name a real file.
const char* kPanel = R"({"name": "moregames", "position": [1, 2, 3], "components": [
    {"type": "RectTransform"}, {"type": "Image", "sprite": {"asset": "pictures/cover.png"}}]})";

// Member order matters: the server is built from the folder's path, so the folder comes first, and
// on the way out the server goes before the folder is removed. The bundle is written before Start.
struct Served {
    // The suffix keeps this folder apart from the test's cache folder. TempDir names folders after
    // the running test and wipes what it finds there, so without it the second one made would
    // empty the first.
    TempDir dir{"-served"};
    engine::BundleServer server{dir.str()};
    explicit Served(const std::string& panel = kPanel) {
        bundlestest::WriteFile(dir.path / "moregames.bundle",
                               bundlestest::Pack({{"templates/moregames.json", panel},
                                                  {"pictures/cover.png", bundlestest::TinyPng()}}));
        std::string error;
        EXPECT_TRUE(server.Start(0, &error)) << error;
    }
    std::string url() const {
        return "http://127.0.0.1:" + std::to_string(server.port()) + "/moregames";
    }
};

// A world with the UI types registered before the first fetch, because a bundle's templates are
// checked against the registry. The bundles pointer belongs to the world and is good only as long
// as it is.
struct BundleWorld {
    engine::World world;
    engine::Bundles* bundles;
    explicit BundleWorld(const std::string& cacheDir) {
        engine::RegisterUiTypes(world.types());
        bundles = &world.Service<engine::Bundles>();
        bundles->SetCacheDir(cacheDir);
    }
    // Ticks the world until the request is done. If ten seconds run out, the test is marked failed
    // but goes on, and the request returned may still be unfinished.
    std::shared_ptr<engine::BundleRequest> Fetch(const std::string& url) {
        auto r = bundles->Fetch(url, 0);
        EXPECT_TRUE(TickUntil(world, [&] { return r->isDone(); }));
        return r;
    }
};

TEST(Bundles, DownloadsOnceThenServesFromTheCacheUntilItIsCleared) {
    Served served;
    TempDir cache;
    {
        // The inner scope closes this world before the next one opens, so the two share nothing
        // but the folder on disk.
        BundleWorld a(cache.str());
        auto first = a.Fetch(served.url());
        ASSERT_EQ(first->error(), "");
        ASSERT_TRUE(first->bundle());
        EXPECT_FALSE(first->fromCache());
        EXPECT_EQ(first->progress(), 1.f);
        EXPECT_EQ(served.server.requests(), 1);
        EXPECT_TRUE(
            std::filesystem::exists(engine::BundleCache(cache.str()).EntryPath(served.url(), 0)));
    }
    BundleWorld b(cache.str());  // a later run, with the same cache
    auto second = b.Fetch(served.url());
    ASSERT_TRUE(second->bundle()) << second->error();
    EXPECT_TRUE(second->fromCache());
    EXPECT_EQ(served.server.requests(), 1);

    // The template clones where it stands, and its picture is read from the bundle's folder.
    engine::TemplateRef panel = second->bundle()->LoadTemplate("moregames");
    ASSERT_TRUE(panel);
    EXPECT_FALSE(second->bundle()->LoadTemplate("zombie"));
    engine::GameObject* clone = b.world.Instantiate(panel);
    EXPECT_EQ(clone->transform().position(), glm::vec3(1, 2, 3));
    EXPECT_EQ(clone->transform().parent(), nullptr);
    // The template said pictures/cover.png; the clone's path must instead begin with the folder
    // the bundle was unpacked to.
    const std::string sprite = clone->GetComponent<engine::Image>()->sprite.path;
    EXPECT_THAT(sprite, StartsWith(second->bundle()->folder()));
    EXPECT_TRUE(std::filesystem::is_regular_file(sprite));

    // The count of 0 covers unpacked files as well as the bundle itself, since CachedFiles walks
    // the whole tree. It counts regular files only, so empty folders may stay.
    b.bundles->ClearCache();
    EXPECT_EQ(bundlestest::CachedFiles(cache.str()), 0);
    auto third = b.Fetch(served.url());
    ASSERT_TRUE(third->bundle()) << third->error();
    EXPECT_FALSE(third->fromCache());
    EXPECT_EQ(served.server.requests(), 2);
}

// Offline, a bundle that is served and even cached is not used: the fetch fails at once, asking
// neither the cache nor the server.
TEST(Bundles, OfflineAFetchFailsAtOnceWithoutTheCacheOrTheServer) {
    Served served;
    TempDir cache;
    {
        BundleWorld online(cache.str());
        ASSERT_TRUE(online.Fetch(served.url())->bundle());
    }
    BundleWorld b(cache.str());
    b.bundles->SetOffline(true);
    auto r = b.bundles->Fetch(served.url(), 0);
    EXPECT_TRUE(r->isDone());
    EXPECT_FALSE(r->bundle());
    EXPECT_EQ(r->error(), "bundle " + served.url() + ": offline, nothing is fetched in this run");
    EXPECT_EQ(b.bundles->pending(), 0u);
    EXPECT_EQ(served.server.requests(), 1);
}

TEST(Bundles, ADamagedCacheFileIsDroppedAndFetchedAgain) {
    Served served;
    TempDir cache;
    BundleWorld w(cache.str());
    ASSERT_TRUE(w.Fetch(served.url())->bundle());
    const std::string entry = engine::BundleCache(cache.str()).EntryPath(served.url(), 0);
    std::string bytes;
    {
        // The braces close the stream before the same file is written again below.
        std::ifstream in(entry, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The length stays the same, so a check of the size alone would miss this damage.
    bytes[bytes.size() - 3] ^= 0x20;  // one bit of the picture
    bundlestest::WriteFile(entry, bytes);

    auto again = w.Fetch(served.url());
    ASSERT_TRUE(again->bundle()) << again->error();
    EXPECT_FALSE(again->fromCache());
    EXPECT_EQ(served.server.requests(), 2);
    EXPECT_EQ(w.world.log().Count("bundle cache: dropped the damaged copy of " + served.url()), 1u);
    EXPECT_TRUE(w.Fetch(served.url())->fromCache());  // the fresh copy is whole
}

// What may sit at the cache's file instead of a bundle: each is dropped like a damaged copy at
// once (a FIFO is not waited on, /dev/zero not read without end, a whole bundle larger than a
// download may be not read at all) and the bundle is downloaded again.
TEST(Bundles, AnythingButABundleFileAtTheCacheIsDroppedAtOnce) {
    Served served;
    const std::string small = bundlestest::Pack(
        {{"templates/moregames.json", kPanel}, {"pictures/cover.png", bundlestest::TinyPng()}});
    engine::FetchLimits limits;
    limits.maxBytes = small.size() + 1000;  // the served bundle fits, the padded one does not
    const struct {
        const char* name;
        std::function<void(const std::string&)> put;
    } cases[] = {
        {"fifo", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"link to /dev/zero",
         [](const std::string& p) { std::filesystem::create_symlink("/dev/zero", p); }},
        {"a bundle above the limit",
         [](const std::string& p) {
             bundlestest::WriteFile(
                 p, bundlestest::Pack({{"templates/moregames.json", kPanel},
                                       {"pictures/cover.png", bundlestest::TinyPng()},
                                       {"sounds/pad.wav", std::string("RIFF\0\0\0\0WAVE", 12) +
                                                              std::string(4000, '\0')}}));
         }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir cache;
        BundleWorld w(cache.str());
        w.bundles->SetLimits(limits);
        ASSERT_TRUE(w.Fetch(served.url())->bundle());
        const std::string entry = engine::BundleCache(cache.str()).EntryPath(served.url(), 0);
        std::filesystem::remove(entry);
        c.put(entry);
        const int before = served.server.requests();

        auto again = w.Fetch(served.url());
        ASSERT_TRUE(again->bundle()) << again->error();
        EXPECT_FALSE(again->fromCache());
        EXPECT_EQ(served.server.requests(), before + 1);
        EXPECT_EQ(w.world.log().Count("bundle cache: dropped the damaged copy"), 1u);
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(entry)));
    }
}

// The unpacked folder's entries are checked as only regular files of their size: a FIFO or a
// link to /dev/zero in place of one makes the folder be unpacked again, without a wait.
TEST(Bundles, AFifoOrDeviceInTheUnpackedFolderIsReplaced) {
    Served served;
    for (const char* kind : {"fifo", "link to /dev/zero"}) {
        SCOPED_TRACE(kind);
        TempDir cache;
        std::string folder;
        {
            BundleWorld w(cache.str());
            auto r = w.Fetch(served.url());
            ASSERT_TRUE(r->bundle()) << r->error();
            folder = r->bundle()->folder();
        }
        const auto picture = std::filesystem::path(folder) / "pictures/cover.png";
        std::filesystem::remove(picture);
        if (std::string(kind) == "fifo")
            ASSERT_EQ(::mkfifo(picture.c_str(), 0600), 0);
        else
            std::filesystem::create_symlink("/dev/zero", picture);

        BundleWorld w(cache.str());
        auto r = w.Fetch(served.url());
        ASSERT_TRUE(r->bundle()) << r->error();
        EXPECT_TRUE(r->fromCache());
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(picture)));
        std::ifstream in(picture, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bundlestest::TinyPng());
    }
}

TEST(Bundles, ATemplateTheRegistryRefusesFailsTheBundleAndLeavesNoCacheEntry) {
    Served served(R"({"name": "moregames", "components": [{"type": "Image", "speed": 3}]})");
    TempDir cache;
    BundleWorld w(cache.str());
    auto r = w.Fetch(served.url());
    EXPECT_FALSE(r->bundle());
    EXPECT_THAT(r->error(), HasSubstr("Image has no field \"speed\""));
    EXPECT_THAT(r->error(), StartsWith("bundle " + served.url() + ": "));
    // The download itself went through and the refusal came after it, so this shows that a refused
    // bundle is not kept.
    EXPECT_FALSE(
        std::filesystem::exists(engine::BundleCache(cache.str()).EntryPath(served.url(), 0)));
}

TEST(Bundles, TheServerAnswersOnlyPlainBundleNames) {
    Served served;
    bundlestest::WriteFile(served.dir.path / ".hidden.bundle", "secret");
    // Named like bundles, but no regular file within the limit: refused without a wait for a
    // writer or a read without end, so the server keeps answering and can stop.
    ASSERT_EQ(::mkfifo((served.dir.path / "fifo.bundle").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", served.dir.path / "zero.bundle");
    {
        std::ofstream big(served.dir.path / "big.bundle", std::ios::binary);
        big.seekp(std::streamoff(engine::kMaxServedBundleBytes));
        big.put('x');
    }
    const std::string base = "http://127.0.0.1:" + std::to_string(served.server.port()) + "/";
    const struct {
        const char* path;
        bool found;
    } cases[] = {{"moregames", true},
                 {"missing", false},
                 {".hidden", false},
                 {"templates/moregames", false},
                 {"..%2Fmoregames", false},
                 {"moregames.bundle", false},
                 {"fifo", false},
                 {"zero", false},
                 {"big", false},
                 {"moregames", true}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::string body, error;
        EXPECT_EQ(engine::HttpGet(base + c.path, {}, nullptr, &body, &error), c.found) << error;
        if (!c.found) {
            EXPECT_THAT(error, HasSubstr("HTTP 404"));
        }
    }
    EXPECT_EQ(served.server.requests(), 8);  // paths with a slash never reach the bundles
}

TEST(Bundles, FetchesOnlyHttpAndHttps) {
    TempDir cache;
    BundleWorld w(cache.str());
    for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/moregames", "moregames", ""}) {
        SCOPED_TRACE(url);
        // Calls the service directly, because the Fetch helper would tick the world and hide a
        // refusal that came late.
        auto r = w.bundles->Fetch(url, 0);
        EXPECT_TRUE(r->isDone());  // at once, in the frame that asked
        EXPECT_FALSE(r->bundle());
        EXPECT_THAT(r->error(), HasSubstr("only http and https"));
    }
}

TEST(Bundles, RedirectsAreFollowedWithinTheLimitAndNeverToOtherSchemes) {
    Served served;
    TempDir cache;
    BundleWorld w(cache.str());
    bundlestest::LoopbackServer toBundle(bundlestest::Answer::Redirect, served.url());
    bundlestest::LoopbackServer toFile(bundlestest::Answer::Redirect, "file:///etc/passwd");
    bundlestest::LoopbackServer toItself(bundlestest::Answer::Redirect, "");  // its own URL
    EXPECT_TRUE(w.Fetch(toBundle.url())->bundle());
    auto file = w.Fetch(toFile.url());
    EXPECT_FALSE(file->bundle());
    // The error names the URL that was asked for, not the one the redirect pointed to.
    EXPECT_THAT(file->error(), StartsWith("bundle " + toFile.url() + ": "));
    auto loop = w.Fetch(toItself.url());
    EXPECT_FALSE(loop->bundle());
    EXPECT_THAT(loop->error(), HasSubstr("redirect"));
    // The first request plus one for each redirect followed: a limit of 5 would give 6.
    EXPECT_EQ(toItself.requests(), 1 + w.bundles->limits().maxRedirects);
}

TEST(Bundles, AWorldClosesWhileADownloadTrickles) {
    // At one byte every 100 ms for at most five seconds, the server sends about 50 of the 4096
    // bytes, so the download cannot finish.
    bundlestest::LoopbackServer slow(bundlestest::Answer::Trickle, std::string(4096, 'x'));
    TempDir cache;
    {
        BundleWorld w(cache.str());
        engine::FetchLimits patient;
        // Longer than the server's five seconds of trickling, so this limit is not what ends the
        // transfer.
        patient.totalTimeout = 30;
        w.bundles->SetLimits(patient);
        auto r = w.bundles->Fetch(slow.url(), 0);
        // Waits until the server has read the request, so that the world closes in the middle of a
        // transfer and not before it began.
        TickUntil(w.world, [&] { return slow.requests() > 0; });
        EXPECT_FALSE(r->isDone());
    }  // the worker gives the transfer up and the world goes at once
    EXPECT_EQ(bundlestest::CachedFiles(cache.str()), 0);
}

}  // namespace
