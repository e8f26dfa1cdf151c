// The frame-time record: its figures over a run, its file, and the play loop's line per frame.
#include "app/FrameTimes.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/Play.h"
#include "engine/audio/AudioDevice.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace fs = std::filesystem;

namespace {

// The process id in the name keeps test programs that run at the same time from writing over each
// other's files; `name` keeps the tests within one program apart.
fs::path Scratch(const char* name) {
    return fs::temp_directory_path() /
           ("deadgaze-frametimes-" + std::to_string(getpid()) + "-" + name);
}

std::vector<std::string> Lines(const fs::path& p) {
    std::ifstream in(p);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Nearest rank picks a time that really occurred and never blends two: of 3 frames, the median has
// rank 1.5 rounded up to 2, so {3, 1, 2} gives 2, and the 99th percentile has rank 2.97 rounded up
// to 3, which gives 3. A record without frames answers 0 throughout.
TEST(FrameTimes, WorstAndPercentilesByNearestRank) {
    struct Case {
        std::vector<double> ms;
        double worst, median, p99;
    };
    std::vector<double> hundred;  // 1..100 ms in a shuffled order
    // 37 shares no factor with 100, so the remainders run through 0 to 99 once each: the values
    // start 1, 38, 75, 12 and hold every number from 1 to 100. A percentile that forgot to sort
    // would fail on them.
    for (int i = 0; i < 100; ++i) hundred.push_back(double((i * 37) % 100 + 1));
    std::vector<double> spike(199, 10.0);
    // The 99th percentile of 200 frames is the 198th in order, still 10 ms, while the hitch is the
    // 200th. One slow frame therefore shows in the worst time alone.
    spike.insert(spike.begin() + 50, 240.0);  // one hitch in 200 frames
    const Case cases[] = {
        {{}, 0, 0, 0},          {{7}, 7, 7, 7},       {{3, 1, 2}, 3, 2, 3},
        {hundred, 100, 50, 99}, {spike, 240, 10, 10},
    };
    for (const Case& c : cases) {
        app::FrameTimes t;
        for (double ms : c.ms) t.Add(0, ms, 0, 0);
        SCOPED_TRACE(testing::Message() << c.ms.size() << " frames");
        EXPECT_EQ(t.frames(), c.ms.size());
        EXPECT_DOUBLE_EQ(t.worst(), c.worst);
        EXPECT_DOUBLE_EQ(t.Percentile(50), c.median);
        EXPECT_DOUBLE_EQ(t.Percentile(99), c.p99);
        EXPECT_DOUBLE_EQ(t.Percentile(100), c.worst);
    }
    app::FrameTimes t;
    for (double ms : spike) t.Add(0, ms, 0, 0);
    EXPECT_EQ(t.Figures(), " worst_ms=240.0 p99_ms=10.0");
}

TEST(FrameTimes, WritesAHeaderAndOneLinePerFrame) {
    const fs::path file = Scratch("lines.txt");
    {
        app::FrameTimes t;
        std::string error;
        ASSERT_TRUE(t.Open(file.string(), &error)) << error;
        // The times do not divide evenly, so the file's rounding shows: 1/60 is written with four
        // decimals as 0.0167, and 16.25 with three as 16.250.
        t.Add(1.0 / 60, 16.25, 54, 55123);
        t.Add(2.0 / 60, 230.5, 0, 0);
        EXPECT_TRUE(t.Close());
        EXPECT_EQ(t.frames(), 2u);  // the figures outlive the file
    }
    const std::vector<std::string> lines = Lines(file);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "game_s frame_ms draw_calls_per_eye triangles");
    EXPECT_EQ(lines[1], "0.0167 16.250 54 55123");
    EXPECT_EQ(lines[2], "0.0333 230.500 0 0");
    fs::remove(file);
}

TEST(FrameTimes, AFileThatCannotBeMadeIsRefusedWithItsReason) {
    const fs::path dir = Scratch("folder");
    fs::create_directories(dir);
    app::FrameTimes t;
    std::string error;
    EXPECT_FALSE(t.Open(dir.string(), &error));  // a folder is no file to write
    EXPECT_NE(error.find(dir.string()), std::string::npos) << error;
    // The parent folder does not exist either, and opening must fail rather than create it.
    EXPECT_FALSE(t.Open((dir / "missing" / "times.txt").string(), &error));
    t.Add(0, 5, 0, 0);  // kept without a file
    EXPECT_EQ(t.frames(), 1u);
    fs::remove_all(dir);
}

// The play loop drawn frame by frame: a line for every frame, at the game time that frame
// reached, with what was drawn in it.
TEST(FrameTimes, ThePlayLoopRecordsEveryDrawnFrame) {
    // Chosen before the world exists, so that the run needs no sound device.
    engine::SelectNullAudioDriver();
    engine::World world(1);
    world.assets().SetRoot(DEADGAZE_ASSETS_DIR);
    engine::GameObject& head = world.CreateObject("Main Camera");
    head.SetTag("MainCamera");
    head.AddComponent<engine::Camera>();
    engine::GameObject& box = world.CreateObject("Box");
    // Straight ahead of the camera, which stays at the origin, so each frame has something to draw
    // and the counts checked below cannot be zero.
    box.transform().SetPosition({0, 0, 3});
    box.AddComponent<engine::MeshFilter>().mesh = engine::MeshKind::Box;
    box.AddComponent<engine::MeshRenderer>().materials = {
        std::make_shared<engine::Material>(engine::ShaderKind::Unlit)};
    const fs::path file = Scratch("play.txt");
    app::FrameTimes times;
    std::string error;
    ASSERT_TRUE(times.Open(file.string(), &error)) << error;
    app::PlayOptions o;
    o.headless = true;
    o.width = 320;
    o.height = 180;
    // Twelve frames at 60 a second, which makes 13 lines in the file with the header.
    o.seconds = 12.0 / 60;
    o.frameTimes = &times;
    const int rc = app::Play(world, o);
    // Looked at before the return code, so that a machine without a GL context skips the test
    // instead of failing it.
    if (world.log().Contains("cannot draw headless")) GTEST_SKIP() << "no GL context";
    ASSERT_EQ(rc, 0);
    ASSERT_TRUE(times.Close());
    const std::vector<std::string> lines = Lines(file);
    ASSERT_EQ(lines.size(), 13u);
    for (size_t i = 1; i < lines.size(); ++i) {
        std::istringstream in(lines[i]);
        double t = 0, ms = -1;
        long draws = -1, triangles = -1;
        ASSERT_TRUE(in >> t >> ms >> draws >> triangles) << lines[i];
        EXPECT_NEAR(t, double(i) / 60, 1e-3) << lines[i];
        EXPECT_GT(ms, 0) << lines[i];
        EXPECT_GT(draws, 0) << lines[i];
        EXPECT_GT(triangles, 0) << lines[i];
    }
    EXPECT_EQ(times.frames(), 12u);
    // With 12 frames the 99th percentile has rank 11.88, rounded up to 12, which is the slowest
    // frame itself, so the two may be equal.
    EXPECT_GE(times.worst(), times.Percentile(99));
    fs::remove(file);
}

}  // namespace
