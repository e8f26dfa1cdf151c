#include "app/Play.h"

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>

#include "app/Signals.h"
#include "engine/audio/AudioDevice.h"
#include "engine/core/Clock.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/links/Links.h"
#include "engine/loading/SceneLoader.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Renderer.h"
#include "engine/replay/Recorder.h"
#include "engine/ui/Screen.h"
#include "engine/xr/HeadPose.h"
#include "engine/xr/XR.h"

namespace app {

namespace {

constexpr float kFixedFrame = 1.f / 60.f;
constexpr float kLoadingSeen = 1.f;

class ShotTimer {
  public:
    ShotTimer(const PlayOptions& o) : dir_(o.shotsDir), every_(o.shotEvery) {}
    // True when a frame that ends at game time `t` is to be kept as a picture.
    bool Due(double t) const { return !dir_.empty() && every_ > 0 && t + 1e-6 >= next_; }
    void Frame(engine::World& world, engine::RenderTarget& target) {
        if (!Due(world.time().time)) return;
        next_ += every_;
        Take(world, target);
    }
    // Keeps the frame as "shot-NNNN.png", or "shot-NNNN-LABEL.png" with a label; NNNN counts
    // the pictures written, so a failed one leaves no gap and is not counted.
    void Take(engine::World& world, engine::RenderTarget& target, const std::string& label = "") {
        if (dir_.empty()) return;
        char name[96];
        std::snprintf(name, sizeof name, "shot-%04d%s%s.png", count_ + 1, label.empty() ? "" : "-",
                      label.c_str());
        std::string path = (std::filesystem::path(dir_) / name).string(), error;
        if (target.Screenshot(path, &error))
            ++count_;
        else
            world.log().Write("screenshot failed: " + error);
    }
    int count() const { return count_; }

  private:
    std::string dir_;
    double every_;
    double next_ = 0;
    int count_ = 0;
};

// What the mouse is to a person at the window: on the flat screen (the menu) it is the
// pointer, free and visible, and the head stays still; with stereo on (the level) it is
// captured and turns the head, and the gaze is the pointer.
class MouseRole {
  public:
    MouseRole(engine::Window* window, bool person) : window_(person ? window : nullptr) {}
    void Follow(engine::World& world) {
        if (!window_) return;
        auto& xr = world.Service<engine::XR>();
        const bool head = xr.enabled();
        if (known_ && head == head_) return;
        known_ = true;
        head_ = head;
        window_->SetMouseCaptured(head);
        if (head)
            xr.UseHeadPose<engine::MouseLook>();
        else
            xr.SetHeadPoseSource(nullptr);
    }

  private:
    engine::Window* window_;
    bool known_ = false;
    bool head_ = false;
};

int Loop(engine::World& world, engine::RenderTarget& target, engine::Window* window,
         const PlayOptions& o) {
    auto& renderer = world.Service<engine::Renderer>();
    renderer.Attach(&target);
    world.Service<engine::Screen>().SetSize(target.width(), target.height());
    auto& input = world.Service<engine::Input>();
    ShotTimer shots(o);
    const bool drawEveryFrame = window || !o.fast;
    MouseRole mouse(window, !o.beforeFrame && !o.replayer);
    std::unique_ptr<engine::Recorder> recorder;
    if (!o.record.empty()) {
        engine::RecordingHeader header = o.recording;
        header.width = target.width();
        header.height = target.height();
        header.opensLinks = window != nullptr;
        std::string error;
        recorder = engine::Recorder::Start(world, header, o.record, &error);
        if (!recorder) {
            world.log().Write("cannot record to " + o.record + ": " + error);
            renderer.Detach();
            return 2;
        }
    }
    // Fixed frames and no one watching: a loading screen's frame waits for its worker as long
    // as a real frame would last, so a load spans the frames it would on a screen.
    if (!window) world.Service<engine::SceneLoader>().paceSeconds = kFixedFrame;
    // Someone at the window sees the loading screen for a moment, however fast the load.
    if (window) world.Service<engine::SceneLoader>().minimumSeconds = kLoadingSeen;
    engine::FrameClock clock;
    while (!StopSignal()) {
        float dt = kFixedFrame;
        if (window) {
            if (window->PumpEvents(input).closed) break;
            dt = float(clock.Lap());  // the world clamps long frames
            if (o.replayer) {
                input.DropPending();  // the recording is the input, its recentring too
            } else {
                mouse.Follow(world);
                if (input.GetKeyDown("c")) world.Service<engine::XR>().Recenter();
            }
        }
        if (o.beforeFrame) o.beforeFrame(world);
        if (o.replayer) {
            const float shown = dt;
            if (!o.replayer->Next(&dt)) break;
            // In the window the play shows at the pace it was played.
            if (window && dt > shown)
                std::this_thread::sleep_for(std::chrono::duration<float>(dt - shown));
        }
        const std::string label = o.shotName && !o.shotsDir.empty() ? o.shotName(world) : "";
        if (!drawEveryFrame) {
            // Fast and headless: nobody watches, so only the frames kept as pictures (and the
            // last) are drawn; the game itself runs every frame the same.
            const double end = world.time().time + dt;
            const bool last = o.seconds > 0 && end + 1e-6 >= o.seconds;
            if (shots.Due(end) || last || !label.empty())
                renderer.Attach(&target);
            else
                renderer.Detach();
        }
        if (o.replayer) o.replayer->ApplyScreen();  // the screen as the recorded frame began
        world.Tick(dt);
        if (recorder) recorder->FrameDone(dt);
        if (!label.empty()) shots.Take(world, target, label);
        shots.Frame(world, target);
        target.Present();
        if (o.seconds > 0 && world.time().time + 1e-6 >= o.seconds) break;
        if (o.done && o.done(world)) break;
    }
    if (!drawEveryFrame && renderer.target() != &target) {
        renderer.Attach(&target);  // the loop ended early, on a frame nobody drew
        renderer.Render();
    }
    if (StopSignal()) world.log().Write("stopped by signal " + std::to_string(StopSignal()));
    if (recorder) recorder->Close();
    shots.Take(world, target);
    if (!o.shotsDir.empty())
        world.log().Write("screenshots: " + std::to_string(shots.count()) + " in " + o.shotsDir);
    renderer.Detach();
    return 0;
}

}  // namespace

std::string MakeRunShotsFolder(const std::string& dir, std::string* error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (!fs::is_directory(dir, ec)) {
        *error = "cannot make the folder " + dir;
        return "";
    }
    // mkdir is the claim: a number some other run (or anyone) took first is passed by.
    for (int n = 1; n < 100000; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "run-%04d", n);
        const std::string run = (fs::path(dir) / name).string();
        if (::mkdir(run.c_str(), 0755) == 0) return run;
        if (errno != EEXIST) {
            *error = "cannot make a folder in " + dir + " (" + std::strerror(errno) + ")";
            return "";
        }
    }
    *error = "no free run folder in " + dir;
    return "";
}

int Play(engine::World& world, const PlayOptions& o) {
    std::string error;
    const bool display = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
    if (!o.headless && display) {
        engine::WindowOptions w;
        w.width = o.width;
        w.height = o.height;
        w.fullscreen = o.fullscreen;
        if (auto window = engine::Window::Open(w, &error)) {
            // Someone is at the screen: links open in their browser. Headless runs only log them,
            // and a replay opens none of its own.
            if (!o.replayer)
                world.Service<engine::Links>().SetOpener(engine::MakeSystemLinkOpener());
            return Loop(world, *window, window.get(), o);
        }
        world.log().Write("no window (" + error + "): playing headless");
    }
    engine::SelectHeadlessVideo();
    engine::SelectNullAudioDriver();  // headless: the sound plays to no device, in step
    auto target = engine::OffscreenTarget::Create(o.width, o.height, &error);
    if (!target) {
        world.log().Write("cannot draw headless (" + error + ")");
        return 1;
    }
    PlayOptions headless = o;
    // Nobody can close an offscreen image; a replay ends with its recording.
    if (headless.seconds <= 0 && !o.replayer) headless.seconds = 10;
    return Loop(world, *target, nullptr, headless);
}

}  // namespace app
