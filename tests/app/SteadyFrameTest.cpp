// A steady frame of the shipped level allocates nothing: with the bot playing it at its peak,
// every tick in which nothing happens takes no memory from the heap. Nothing happening: no
// object came or went for two seconds (a zombie spawned, a bottle thrown, a body destroyed,
// and the first frames of the new ones) and the tick wrote no log line (a blow, a pick-up).
// Nor does the drawing of a frame. The program's allocator is replaced to count.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "AllocationCount.h"
#include "app/Autoplay.h"
#include "engine/Engine.h"
#include "engine/audio/AudioDevice.h"
#include "engine/core/World.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Renderer.h"
#include "game/Types.h"

namespace {

constexpr float kFrame = 1.f / 60.f;

TEST(SteadyFrame, OfTheShippedLevelAtItsPeakAllocatesNothing) {
    engine::SelectNullAudioDriver();
    engine::World world(1);
    world.assets().SetRoot(DEADGAZE_ASSETS_DIR);
    game::RegisterTypes(world.types());
    engine::ConnectEngine(world);
    world.Service<engine::RenderSettings>();
    ASSERT_TRUE(world.LoadSceneNow("CountrySide"));
    app::AutoplayBot bot(world);
    int quietFrames = 0;  // since an object last came or went
    auto frame = [&] {
        bot.BeforeFrame(world);
        const size_t objects = world.objectCount(), lines = world.log().lines().size();
        const uint64_t made = world.objectsMade();
        const long before = AllocationCount();
        world.Tick(kFrame);
        const long allocations = AllocationCount() - before;
        const bool logged = world.log().lines().size() != lines;
        // One made and another destroyed in the same tick leave the count as it was.
        const bool cameOrWent = made != world.objectsMade() || objects != world.objectCount();
        quietFrames = cameOrWent ? 0 : quietFrames + 1;
        bot.AfterFrame(world);
        return std::pair(quietFrames > 30 && !logged, allocations);
    };
    while (world.time().time < 90) frame();
    int steady = 0, allocating = 0;
    std::string which;
    for (int f = 0; f < 1200; ++f) {
        auto [quiet, allocations] = frame();
        if (!quiet) continue;
        ++steady;
        if (allocations > 0) {
            ++allocating;
            which += " " + std::to_string(f) + ":" + std::to_string(allocations);
        }
    }
    RecordProperty("steady_frames", steady);
    EXPECT_GT(steady, 200);
    EXPECT_EQ(allocating, 0) << "frame:allocations" << which;

    // The drawing of the stereo view, once the first frame has uploaded what it needs.
    std::string error;
    auto target = engine::OffscreenTarget::Create(160, 90, &error);
    if (!target) GTEST_SKIP() << "no GL context here: " << error;
    auto& renderer = world.Service<engine::Renderer>();
    renderer.Attach(target.get());
    renderer.Render();
    long drawing = 0;
    for (int f = 0; f < 20; ++f) {
        frame();
        const long before = AllocationCount();
        renderer.Render();
        drawing += AllocationCount() - before;
    }
    EXPECT_EQ(renderer.stats().eyes, 2);
    EXPECT_GT(renderer.stats().drawCalls[0], 20);
    EXPECT_EQ(drawing, 0);
    renderer.Detach();
}

}  // namespace
