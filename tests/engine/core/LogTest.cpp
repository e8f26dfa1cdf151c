// The log's levels and files: the game's own lines, the program's messages and the faults all
// reach the capture and the file exactly, the console only from the level asked for; a kept
// log moves the last runs aside and drops the oldest.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/core/SceneFault.h"
#include "engine/core/World.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Says one thing as the game and then fails on its first frame.
struct Chatty : Behaviour {
    // The log call comes before the throw, so one frame yields a game line and then a fault line.
    // The world catches the exception and puts the object's name and Chatty.Update in front of its
    // text.
    void Update() override {
        Log("hitted by zombie");
        throw SceneFault("no ammunition left");
    }
};

// A file that cannot be opened reads as an empty string, so a missing log shows up as a failed
// comparison.
std::string Slurp(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct LogFiles : ::testing::Test {
    // Set while the fixture is constructed, when the test framework already knows the current
    // test, so its name can be part of the path.
    fs::path dir = fs::temp_directory_path() /
                   ("deadgaze-log-" + std::to_string(::getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
};

TEST_F(LogFiles, ConsoleShowsMessagesAndFaultsWhileCaptureAndFileKeepEveryLine) {
    for (LogLevel least : {LogLevel::Game, LogLevel::Message, LogLevel::Fault}) {
        SCOPED_TRACE(int(least));
        World world;
        std::FILE* console = std::tmpfile();
        ASSERT_TRUE(console);
        world.log().SetEcho(console, least);
        // Each pass of the loop opens the same path. Keeping one old log moves the previous pass's
        // file aside, so full.log holds this pass's three lines alone.
        ASSERT_TRUE(world.log().OpenFile((dir / "full.log").string(), 1));
        world.CreateObject("Player").AddComponent<Chatty>();
        // Written before the tick, so the message comes ahead of the game line and the fault in
        // every expected order below.
        world.log().Write("audio: no device, the game runs silent");
        world.Tick(0.02f);

        const std::string game = "hitted by zombie\n";
        const std::string message = "audio: no device, the game runs silent\n";
        const std::string fault = "scene fault: Player: Chatty.Update: no ammunition left\n";
        // The stream was written to until now; C requires a reposition or a flush before it may be
        // read.
        std::rewind(console);
        std::string shown;
        // c is an int because EOF has to differ from every character value.
        for (int c; (c = std::fgetc(console)) != EOF;) shown += char(c);
        // The log still has this stream as its echo, so nothing may be logged from here to the end
        // of the pass.
        std::fclose(console);
        // This relies on the order Game, Message, Fault of the levels. With least at Message the
        // console shows the message and the fault; at Game it shows the game line too; at Fault
        // the fault alone.
        std::string expected = (least <= LogLevel::Message ? message : "") +
                               (least == LogLevel::Game ? game : "") + fault;
        EXPECT_EQ(shown, expected);

        // The log is still open here, so its lines must reach the file as they are written and not
        // only on closing.
        EXPECT_EQ(Slurp(dir / "full.log"), message + game + fault);
        ASSERT_EQ(world.log().lines().size(), 3u);
        EXPECT_EQ(world.log().lines()[1], "hitted by zombie");
        EXPECT_TRUE(world.log().Contains("Chatty.Update: no ammunition left"));
    }
}

TEST_F(LogFiles, KeptLogMovesTheLastRunsAsideAndDropsTheOldest) {
    const std::string path = (dir / "deadgaze.log").string();
    // With two kept, run 3 leaves run 2 in .1 and run 1 in .2; run 4 shifts both up by one and run
    // 1 is dropped. Each Log ends with its pass, before the next one renames the file.
    for (int run = 1; run <= 4; ++run) {
        Log log;
        ASSERT_TRUE(log.OpenFile(path, 2));
        EXPECT_EQ(log.filePath(), path);
        log.Write("run " + std::to_string(run));
    }
    EXPECT_EQ(Slurp(path), "run 4\n");
    EXPECT_EQ(Slurp(path + ".1"), "run 3\n");
    EXPECT_EQ(Slurp(path + ".2"), "run 2\n");
    EXPECT_FALSE(fs::exists(path + ".3"));
}

TEST_F(LogFiles, UnkeptLogAppendsAndAnUnwritableOneIsRefused) {
    const std::string path = (dir / "plain.log").string();
    for (int run = 1; run <= 2; ++run) {
        Log log;
        // Without a count of logs to keep, an existing file is added to and nothing is moved
        // aside.
        ASSERT_TRUE(log.OpenFile(path));
        log.Write("run " + std::to_string(run));
    }
    EXPECT_EQ(Slurp(path), "run 1\nrun 2\n");
    EXPECT_FALSE(fs::exists(path + ".1"));

    Log log;
    EXPECT_FALSE(log.OpenFile((dir / "no-such-folder" / "x.log").string(), 3));
    // A failed open leaves no path behind, and the capture in memory works without a file.
    EXPECT_EQ(log.filePath(), "");
    log.Write("still captured");
    EXPECT_TRUE(log.Contains("still captured"));
}

}  // namespace
