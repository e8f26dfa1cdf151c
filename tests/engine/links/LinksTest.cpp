/*
 * Checks the path a link takes from a caller to the desktop: a syntax check, then the opener that
 * Links owns, then a separate process. The first tests settle which links pass and show that
 * refused ones are logged and never reach the opener. The last ones run the real system opener
 * against a script placed on PATH, so they change an environment variable that the whole process
 * shares and must put it back.
 */
#include "engine/links/Links.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace engine {
namespace {

using ::testing::ElementsAre;

TEST(IsOpenableLink, AcceptsOnlyWellFormedWebLinks) {
    struct Case {
        const char* url;
        bool openable;
    };
    // The refused links each break one part: scheme, host, port, escape or character set. Ports 0
    // and 65536 lie just outside the valid range, "%4" is an escape cut short, and text before an
    // "@" is refused because the real host is what follows it.
    const Case cases[] = {
        {"https://deadgaze.example.org/games", true},
        {"http://deadgaze.example.org", true},
        {"HTTPS://Deadgaze.Example.org/a?b=1&c=%20d#top", true},
        {"https://127.0.0.1:8080/more", true},
        {"https://[::1]:8080/more", true},
        {"https://store.example/details?id=a;b$(id)'x'", true},  // odd but harmless as one argument
        {"", false},
        {"deadgaze.example.org", false},
        {"ftp://deadgaze.example.org", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"https://", false},
        {"https:///path", false},
        {"https://bad host/", false},
        {"https://host/with space", false},
        {"https://host/\nnext", false},
        {"https://host/\x7f", false},
        {"https://good.example@evil.example/", false},
        {"https://-dash.example/", false},
        {"https://a..b/", false},
        {"https://host:0/", false},
        {"https://host:65536/", false},
        {"https://host:80x/", false},
        {"https://host/%zz", false},
        {"https://host/%4", false},
        {"https://host/\"quoted\"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsOpenableLink(c.url), c.openable) << c.url;
    // The prefix is 10 characters, so these links are 2010 and 2058 long; the length limit lies
    // between the two.
    EXPECT_TRUE(IsOpenableLink("https://h/" + std::string(2000, 'a')));
    EXPECT_FALSE(IsOpenableLink("https://h/" + std::string(2048, 'a')));
}

TEST(Links, HandsAcceptedLinksToTheOpenerAndLogsTheRest) {
    World world;
    auto recording = std::make_unique<RecordingLinkOpener>();
    // Links takes ownership below, so this plain pointer is the only way left to read the record.
    // It is good only while the world lives and the opener is not replaced.
    RecordingLinkOpener* opener = recording.get();
    Links& links = world.Service<Links>();
    links.SetOpener(std::move(recording));

    EXPECT_TRUE(links.Open("https://deadgaze.example.org/rate"));
    EXPECT_FALSE(links.Open("file:///etc/passwd"));
    EXPECT_FALSE(links.Open("https://x/ y"));

    EXPECT_THAT(opener->launched, ElementsAre("https://deadgaze.example.org/rate"));
    EXPECT_TRUE(world.log().Contains("link refused: file:///etc/passwd"));
    EXPECT_TRUE(world.log().Contains("link refused: https://x/ y"));
}

// The link itself is well formed, so the log says "not opened" where a bad link gets "refused".
TEST(Links, WithoutAnOpenerLogsTheLinkAndGoesOn) {
    World world;
    EXPECT_FALSE(world.Service<Links>().Open("https://deadgaze.example.org/"));
    EXPECT_TRUE(world.log().Contains("link not opened: https://deadgaze.example.org/"));
}

// A stand-in xdg-open on PATH writes what it was given; the link must arrive as one argument,
// byte for byte, with no shell between.
class SystemOpener : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("deadgaze-links-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        // PATH is copied into a string because the pointer from getenv may not survive the setenv
        // calls in the tests.
        oldPath_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    }
    void TearDown() override {
        setenv("PATH", oldPath_.c_str(), 1);
        // With an error code, remove_all reports a failure without throwing out of the teardown.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::filesystem::path dir_;
    std::string oldPath_;
};

TEST_F(SystemOpener, PassesTheLinkAsOneArgumentWithoutAShell) {
    const auto out = dir_ / "args.txt";
    const auto script = dir_ / "xdg-open";
    {
        // The inner scope closes the stream, so the script is fully written and no longer open for
        // writing when it is run.
        std::ofstream s(script);
        // The script writes the argument count and the first argument to a temporary name and then
        // renames it, so the loop waiting for the file never sees it half written.
        s << "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > \"" << out.string() << ".tmp\"\nmv \""
          << out.string() << ".tmp\" \"" << out.string() << "\"\n";
    }
    ::chmod(script.c_str(), 0755);
    // The test's folder comes first so that its xdg-open is found before a real one; the other two
    // supply sh's tools such as mv.
    setenv("PATH", (dir_.string() + ":/usr/bin:/bin").c_str(), 1);

    auto opener = MakeSystemLinkOpener();
    // A shell would split this link at ";" and "&", run "$(id)" and drop the quotes, so any shell
    // in between would change the recorded text.
    const std::string link = "https://store.example/details?id=a;touch$(id)&b='c'";
    ASSERT_TRUE(opener->Launch(link));
    // The script runs in a process of its own and may finish after Launch returns, so this waits
    // up to 500 * 10 ms, about 5 s.
    for (int i = 0; i < 500 && !std::filesystem::exists(out); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(out);
    std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(got, "1|" + link);
}

TEST_F(SystemOpener, ReportsAMissingOpener) {
    setenv("PATH", dir_.string().c_str(), 1);  // an empty folder: no xdg-open anywhere
    EXPECT_FALSE(MakeSystemLinkOpener()->Launch("https://deadgaze.example.org/"));
}

}  // namespace
}  // namespace engine
