// The log's levels and files: the game's own lines, the program's messages and the faults all
// reach the capture and the file exactly, the console only from the level asked for; a kept
// log moves the last runs aside and drops the oldest; only regular files are logs, and a log
// that fails later says so once.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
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

// Only a regular file is a log: whatever else sits at the path stays where and what it is
// (nothing moves to PATH.1), the file is not opened, and the reason names what is there.
TEST_F(LogFiles, OnlyARegularFileIsRotatedOrWritten) {
    const fs::path precious = dir / "precious";
    std::ofstream(precious) << "keep me\n";
    const struct {
        const char* name;
        const char* why;
        std::function<void(const fs::path&)> put;
    } cases[] = {
        {"folder", "a folder", [](const fs::path& p) { fs::create_directory(p); }},
        {"fifo", "a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"link to a file", "a symbolic link",
         [&](const fs::path& p) { fs::create_symlink(precious, p); }},
        {"link to a device", "a symbolic link",
         [](const fs::path& p) { fs::create_symlink("/dev/null", p); }},
    };
    for (const auto& c : cases) {
        for (int keep : {0, 3}) {
            SCOPED_TRACE(std::string(c.name) + " keep " + std::to_string(keep));
            const fs::path path = dir / (std::string(c.name) + std::to_string(keep) + ".log");
            c.put(path);
            const fs::file_type before = fs::symlink_status(path).type();
            Log log;
            std::string why;
            EXPECT_FALSE(log.OpenFile(path.string(), keep, &why));
            EXPECT_THAT(why, ::testing::HasSubstr(c.why));
            EXPECT_EQ(log.filePath(), "");
            log.Write("goes nowhere");
            EXPECT_EQ(fs::symlink_status(path).type(), before);
            EXPECT_FALSE(fs::exists(fs::symlink_status(path.string() + ".1")));
        }
    }
    EXPECT_EQ(Slurp(precious), "keep me\n");
}

// Kept logs move on only while they are regular files: a folder at PATH.1 stays a folder.
TEST_F(LogFiles, RotationMovesOnlyRegularFiles) {
    const std::string path = (dir / "deadgaze.log").string();
    std::ofstream(path) << "run 1\n";
    fs::create_directory(path + ".2");
    Log log;
    ASSERT_TRUE(log.OpenFile(path, 3));
    EXPECT_EQ(Slurp(path + ".1"), "run 1\n");
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(path + ".2")));
    EXPECT_FALSE(fs::exists(path + ".3"));
}

// A log that cannot take more (a full disk; here the process's file size limit) says so once,
// on the console and to the capture, and the run goes on without it.
TEST_F(LogFiles, AFailedWriteIsSaidOnceOnTheConsole) {
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead
    std::FILE* console = std::tmpfile();
    ASSERT_TRUE(console);
    const std::string path = (dir / "full.log").string();
    {
        Log log;
        log.SetEcho(console, LogLevel::Message);
        ASSERT_TRUE(log.OpenFile(path, 1));
        // The limit is on every file of the process, the console too: the log is filled close
        // to it first, so only the log reaches it.
        log.Write(LogLevel::Game, std::string(4000, 'x'));
        struct rlimit small = old;
        small.rlim_cur = 4096;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        for (int i = 0; i < 50; ++i) log.Write(LogLevel::Game, "line " + std::to_string(i));
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &old), 0);
        EXPECT_EQ(log.Count("log: cannot write the log to " + path), 1u);
        EXPECT_TRUE(log.Contains("line 49"));  // the capture goes on
    }
    std::signal(SIGXFSZ, oldHandler);
    std::rewind(console);
    std::string shown;
    for (int c; (c = std::fgetc(console)) != EOF;) shown += char(c);
    std::fclose(console);
    EXPECT_EQ(shown, "log: cannot write the log to " + path +
                         " (File too large); the rest of this run's log is lost\n");
    EXPECT_LE(fs::file_size(path), 4096u);
}

}  // namespace
