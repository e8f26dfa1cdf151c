// A run as a window plays it — an uneven clock, the loading screen's worker taking as long as it
// takes — recorded and replayed: the replay's log is the run's, line for line, and the watching
// bot sums it up the same. The frames the level's load took are the recorded run's, however the
// worker runs the second time.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/Replay.h"
#include "app/bot/Bot.h"
#include "engine/Engine.h"
#include "engine/audio/AudioDevice.h"
#include "engine/bundles/Bundles.h"
#include "engine/core/World.h"
#include "engine/loading/SceneLoader.h"
#include "engine/nav/NavigationSystem.h"
#include "engine/replay/Recorder.h"
#include "game/Types.h"

namespace {

// The first line where two logs part, or "" when they are the same.
std::string FirstDifference(const std::vector<std::string>& want,
                            const std::vector<std::string>& got) {
    for (size_t i = 0; i < want.size() || i < got.size(); ++i) {
        const std::string w = i < want.size() ? want[i] : "(the log ends)";
        const std::string g = i < got.size() ? got[i] : "(the log ends)";
        if (w != g)
            return "line " + std::to_string(i + 1) + ": recorded \"" + w + "\", replayed \"" + g +
                   "\"";
    }
    return "";
}

// A frame time of a busy desktop: 1/90 to 1/20 s, from a fixed sequence.
struct UnevenClock {
    uint64_t state = 0x2545f4914f6cdd1dull;
    float Next() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return 1.f / float(20 + (state >> 33) % 71);
    }
};

TEST(Replay, AnUnevenRunWithAFreeLoaderReplaysToTheLine) {
    const std::string file = (std::filesystem::temp_directory_path() /
                              ("deadgaze-replay-" + std::to_string(::getpid()) + ".rec"))
                                 .string();
    engine::SelectNullAudioDriver();
    constexpr double kLevelSeconds =
        12;  // of the level's first fights, after the menu and the load
    std::vector<std::string> recordedLog;
    std::string recordedSummary;
    int recordedLoads = 0;
    {
        engine::World world(7);
        world.assets().SetRoot(DEADGAZE_ASSETS_DIR);
        game::RegisterTypes(world.types());
        engine::ConnectEngine(world);
        world.Service<engine::NavigationSystem>().SetCacheDir("");
        world.Service<engine::Bundles>().SetOffline(true);
        const engine::RecordingHeader header =
            app::HeaderForRun(world, engine::RecordingHeader::Kind::Autoplay, "start", 7, 1);
        ASSERT_TRUE(world.LoadSceneNow("start"));
        app::AutoplayBot bot(world);
        // No lockstep and no pace: the load's frames are whatever the worker makes them.
        auto& loader = world.Service<engine::SceneLoader>();
        loader.lockstepFrames = 0;
        loader.paceSeconds = 0.001f;  // a loading frame waits a millisecond at most
        std::string error;
        engine::RecordingHeader h = header;
        h.bot = "perfect";
        auto recorder = engine::Recorder::Start(world, h, file, &error);
        ASSERT_TRUE(recorder) << error;
        UnevenClock clock;
        double levelAt = -1;
        while (world.time().time < 600 &&
               (levelAt < 0 || world.time().time < levelAt + kLevelSeconds)) {
            if (levelAt < 0 && world.sceneName() == "CountrySide" && !loader.busy())
                levelAt = world.time().time;
            const float dt = clock.Next();
            bot.BeforeFrame(world);
            world.Tick(dt);
            recorder->FrameDone(dt);
            bot.AfterFrame(world);
        }
        recorder->Close();
        recordedLoads = int(loader.takes());
        recordedLog = world.log().lines();
        recordedSummary = bot.Summary();
        ASSERT_EQ(world.sceneName(), "CountrySide") << "the bot reached the level\n"
                                                    << ::testing::PrintToString(recordedLog);
    }

    engine::Recording recording;
    std::string error;
    ASSERT_TRUE(engine::Recording::Load(file, &recording, &error)) << error;
    std::filesystem::remove(file);
    engine::World world(recording.header().seed);
    world.assets().SetRoot(DEADGAZE_ASSETS_DIR);
    world.Service<engine::NavigationSystem>().SetCacheDir("");
    ASSERT_TRUE(app::PrepareReplay(world, recording.header(), &error)) << error;
    app::AutoplayBot watcher(world, {}, recording.header().bot, false);
    engine::Replayer replayer(world, recording);
    float dt = 0;
    while (replayer.Next(&dt)) {
        watcher.BeforeFrame(world);
        world.Tick(dt);
        watcher.AfterFrame(world);
    }
    EXPECT_EQ(FirstDifference(recordedLog, world.log().lines()), "");
    EXPECT_EQ(watcher.Summary(), recordedSummary);
    EXPECT_EQ(world.Service<engine::SceneLoader>().takes(), recordedLoads);
}

// A recording of another version and build plays on after one line that says so, and ends with
// the play's closing line; the settings of the replay are the recording's, in a store of its own.
TEST(Replay, AnotherBuildSaysSoInOneLineAndPlaysOn) {
    const std::string dir = (std::filesystem::temp_directory_path() /
                             ("deadgaze-replay-build-" + std::to_string(::getpid())))
                                .string();
    std::filesystem::create_directories(dir);
    engine::RecordingHeader h;
    h.gameVersion = "9.9.9";
    h.buildId = "0000";
    h.scene = "sample";
    h.settings = {{"MoveMode", 2}};
    h.width = 320;
    h.height = 200;
    std::string error;
    {
        auto w = engine::RecordingWriter::Create(dir + "/old.rec", h, &error);
        ASSERT_TRUE(w) << error;
        engine::RecordedFrame f;
        f.dt = 1.f / 60.f;
        for (int i = 0; i < 30; ++i) w->Write(f);
    }
    app::ReplayOptions o;
    o.file = dir + "/old.rec";
    o.assets = DEADGAZE_ASSETS_DIR;
    o.logFile = dir + "/replay.log";
    o.headless = true;
    // Where the player's settings would be: the replay neither reads nor makes them.
    setenv("DEADGAZE_DATA_DIR", (dir + "/data").c_str(), 1);
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    const int rc = app::Replay(o);
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    unsetenv("DEADGAZE_DATA_DIR");
    EXPECT_FALSE(std::filesystem::exists(dir + "/data/settings.db"));
    std::filesystem::remove_all(dir);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(err.substr(0, err.find('\n')),
              "replay: recorded by deadgaze 9.9.9 (build 0000), played by " DEADGAZE_VERSION
              " (build " +
                  app::BuildId() + "): the run may differ");
    EXPECT_EQ(out, "play: seconds=0.5 frames=30 scene=sample faults=0\n");
}

}  // namespace
