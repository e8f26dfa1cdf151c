#include "app/Play.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>

#include "app/FrameTimes.h"
#include "app/Signals.h"
#include "engine/audio/AudioDevice.h"
#include "engine/core/Clock.h"
#include "engine/core/FrameLoop.h"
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

#if defined(__EMSCRIPTEN__)
#include "engine/core/Transform.h"
#include "engine/render/PageHeadset.h"
#endif

namespace app {

namespace {

#if defined(__EMSCRIPTEN__)
engine::World* playing = nullptr;  // the world the page's frames play, for its questions
#endif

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
    // While a headset's session has the head, the mouse is free and the choice waits.
    void Yield() {
        if (!window_ || !known_) return;
        known_ = false;
        window_->SetMouseCaptured(false);
    }
    void Follow(engine::World& world) {
        if (!window_) return;
        auto& xr = world.Service<engine::XR>();
        const bool head = xr.enabled();
#if defined(__EMSCRIPTEN__)
        // A phone's browser: its orientation turns the head once the page has a reading.
        const bool sensor = engine::PageOrientation::Available();
#else
        const bool sensor = false;
#endif
        if (known_ && head == head_ && sensor == sensor_) return;
        known_ = true;
        head_ = head;
        sensor_ = sensor;
        window_->SetMouseCaptured(head && !sensor);
        if (!head) xr.SetHeadPoseSource(nullptr);
#if defined(__EMSCRIPTEN__)
        else if (sensor)
            xr.UseHeadPose<engine::PageOrientation>();
#endif
        else
            xr.UseHeadPose<engine::MouseLook>();
    }

  private:
    engine::Window* window_;
    bool known_ = false;
    bool head_ = false;
    bool sensor_ = false;
};

#if defined(__EMSCRIPTEN__)
// A headset's session in the page: while it runs, its tracked pose is the head and each frame
// is drawn into its views; when it ends the screen and the head's other sources come back.
class PageSession {
  public:
    // True while a session runs.
    bool Follow(engine::World& world, engine::Renderer& renderer) {
        engine::XR& xr = world.Service<engine::XR>();
        engine::TrackedHeadPose read;
        if (!engine::ReadPageHeadset(&read, &frame_)) {
            if (!on_) return false;
            on_ = false;
            renderer.SetHeadsetFrame(nullptr);
            if (xr.headPoseSource() == pose_) xr.SetHeadPoseSource(nullptr);
            pose_ = nullptr;
            return false;
        }
        if (!on_ || xr.headPoseSource() != pose_)
            pose_ = &xr.UseHeadPose<engine::TrackedHeadPose>();
        on_ = true;
        *pose_ = read;
        renderer.SetHeadsetFrame(&frame_);
        return true;
    }

  private:
    bool on_ = false;
    engine::TrackedHeadPose* pose_ = nullptr;  // the XR's source while the session runs
    engine::HeadsetFrame frame_;
};
#endif

// The play loop, one frame per call: the same frames whether the program loops over them
// (the desktop) or a browser's page calls each from its animation frame.
class PlayLoop {
  public:
    PlayLoop(engine::World& world, engine::RenderTarget& target, engine::Window* window,
             const PlayOptions& o)
        : world_(world),
          target_(target),
          window_(window),
          o_(o),
          renderer_(world.Service<engine::Renderer>()),
          input_(world.Service<engine::Input>()),
          shots_(o),
          drawEveryFrame_(window || !o.fast),
          mouse_(window, !o.beforeFrame && !o.replayer) {
#if defined(__EMSCRIPTEN__)
        playing = &world;
#endif
        renderer_.Attach(&target);
        world.Service<engine::Screen>().SetSize(target.width(), target.height());
        // Fixed frames and no one watching: a loading screen's frame waits for its worker as
        // long as a real frame would last, so a load spans the frames it would on a screen.
        if (!window) world.Service<engine::SceneLoader>().paceSeconds = kFixedFrame;
        // Someone at the window sees the loading screen for a moment, however fast the load.
        if (window) world.Service<engine::SceneLoader>().minimumSeconds = kLoadingSeen;
    }

    // Starts the recording when one is asked for; false (with the log line) when it cannot.
    bool Start() {
        if (o_.record.empty()) return true;
        engine::RecordingHeader header = o_.recording;
        header.width = target_.width();
        header.height = target_.height();
        header.opensLinks = window_ != nullptr;
        std::string error;
        recorder_ = engine::Recorder::Start(world_, header, o_.record, &error);
        if (recorder_) return true;
        world_.log().Write("cannot record to " + o_.record + ": " + error);
        renderer_.Detach();
        return false;
    }

    // One frame; false once the loop is over (closed, stopped, its time up or done).
    bool Frame() {
        if (StopSignal()) return false;
        const auto frameStart = std::chrono::steady_clock::now();
        float dt = kFixedFrame;
        if (window_) {
            if (window_->PumpEvents(input_).closed) return false;
            dt = float(clock_.Lap());  // the world clamps long frames
            if (o_.replayer) {
                input_.DropPending();  // the recording is the input, its recentring too
            } else {
#if defined(__EMSCRIPTEN__)
                if (session_.Follow(world_, renderer_))
                    mouse_.Yield();
                else
#endif
                    mouse_.Follow(world_);
                if (input_.GetKeyDown("c")) world_.Service<engine::XR>().Recenter();
            }
        }
        if (o_.beforeFrame) o_.beforeFrame(world_);
        if (o_.replayer) {
            const float shown = dt;
            if (!o_.replayer->Next(&dt)) return false;
            // In the window the play shows at the pace it was played.
            if (window_ && dt > shown)
                std::this_thread::sleep_for(std::chrono::duration<float>(dt - shown));
        }
        const std::string label = o_.shotName && !o_.shotsDir.empty() ? o_.shotName(world_) : "";
        if (!drawEveryFrame_) {
            // Fast and headless: nobody watches, so only the frames kept as pictures (and the
            // last) are drawn; the game itself runs every frame the same.
            const double end = world_.time().time + dt;
            const bool last = o_.seconds > 0 && end + 1e-6 >= o_.seconds;
            if (shots_.Due(end) || last || !label.empty())
                renderer_.Attach(&target_);
            else
                renderer_.Detach();
        }
        const bool drawn = renderer_.target() != nullptr;
        if (o_.replayer) o_.replayer->ApplyScreen();  // the screen as the recorded frame began
        world_.Tick(dt);
        if (recorder_) recorder_->FrameDone(dt);
        if (!label.empty()) shots_.Take(world_, target_, label);
        shots_.Frame(world_, target_);
        target_.Present();
        if (o_.frameTimes) {
            // The frame as the person saw it: from reading the input to the picture shown.
            const double ms = std::chrono::duration<double, std::milli>(
                                  std::chrono::steady_clock::now() - frameStart)
                                  .count();
            const engine::FrameStats& s = renderer_.stats();
            o_.frameTimes->Add(world_.time().time, ms,
                               drawn ? std::max(s.drawCalls[0], s.drawCalls[1]) : 0,
                               drawn ? s.totalTriangles() : 0);
        }
        if (o_.seconds > 0 && world_.time().time + 1e-6 >= o_.seconds) return false;
        if (o_.done && o_.done(world_)) return false;
        return true;
    }

    // After the last frame; returns the loop's exit code.
    int End() {
        if (!drawEveryFrame_ && renderer_.target() != &target_) {
            renderer_.Attach(&target_);  // the loop ended early, on a frame nobody drew
            renderer_.Render();
        }
        if (StopSignal()) world_.log().Write("stopped by signal " + std::to_string(StopSignal()));
        if (recorder_) recorder_->Close();
        shots_.Take(world_, target_);
        if (!o_.shotsDir.empty())
            world_.log().Write("screenshots: " + std::to_string(shots_.count()) + " in " +
                               o_.shotsDir);
        renderer_.SetHeadsetFrame(nullptr);
        renderer_.Detach();
        return 0;
    }

    // Fast and headless in a browser: the page's animation frames come sixty times a second,
    // so each runs as many of the game's fixed frames as fit in a share of one.
    bool batched() const {
        return kInBrowser && !window_ && o_.fast;
    }

  private:
#if defined(__EMSCRIPTEN__)
    static constexpr bool kInBrowser = true;
#else
    static constexpr bool kInBrowser = false;
#endif
    engine::World& world_;
    engine::RenderTarget& target_;
    engine::Window* window_;
    const PlayOptions& o_;
    engine::Renderer& renderer_;
    engine::Input& input_;
    ShotTimer shots_;
    const bool drawEveryFrame_;
    MouseRole mouse_;
#if defined(__EMSCRIPTEN__)
    PageSession session_;
#endif
    engine::FrameClock clock_;
    std::unique_ptr<engine::Recorder> recorder_;
};

int Loop(engine::World& world, engine::RenderTarget& target, engine::Window* window,
         const PlayOptions& o) {
    PlayLoop loop(world, target, window, o);
    if (!loop.Start()) return 2;
    auto frame = [&loop] {
        if (!loop.batched()) return loop.Frame();
        const int64_t until = engine::MonotonicNanoseconds() + 12'000'000;
        do {
            if (!loop.Frame()) return false;
        } while (engine::MonotonicNanoseconds() < until);
        return true;
    };
    return engine::RunFrameLoop(frame, [&loop, &o] {
        const int rc = loop.End();
        return o.after ? o.after(rc) : rc;
    });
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
#if defined(__EMSCRIPTEN__)
    const bool display = true;  // the page's canvas
#else
    const bool display = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
#endif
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

#if defined(__EMSCRIPTEN__)
// What the page (and its tests) may ask of the game being played.
extern "C" {
DEADGAZE_PAGE_CALL const char* deadgaze_scene() {
    static std::string name;
    name = app::playing ? app::playing->sceneName() : "";
    return name.c_str();
}
// The head's turn relative to the rig, in degrees: yaw (right is positive) and pitch (down).
DEADGAZE_PAGE_CALL double deadgaze_head_yaw() {
    if (!app::playing) return 0;
    return engine::EulerAngles(app::playing->Service<engine::XR>().headRotation()).y;
}
DEADGAZE_PAGE_CALL double deadgaze_head_pitch() {
    if (!app::playing) return 0;
    return engine::EulerAngles(app::playing->Service<engine::XR>().headRotation()).x;
}
// Whether the primary pointer (a touch, the mouse's first button) is down, and where, in the
// screen's pixels from its bottom-left.
DEADGAZE_PAGE_CALL int deadgaze_pointer_down() {
    return app::playing && app::playing->Service<engine::Input>().GetMouseButton(0) ? 1 : 0;
}
DEADGAZE_PAGE_CALL double deadgaze_pointer_x() {
    return app::playing ? app::playing->Service<engine::Input>().mousePosition().x : 0;
}
DEADGAZE_PAGE_CALL double deadgaze_pointer_y() {
    return app::playing ? app::playing->Service<engine::Input>().mousePosition().y : 0;
}
DEADGAZE_PAGE_CALL int deadgaze_stereo() {
    return app::playing && app::playing->Service<engine::XR>().enabled() ? 1 : 0;
}
}
#endif
