// Recording a run as it plays and playing a recording back, both at the seam the player's
// input comes through: the recorder listens where the input is latched (engine::Input), where
// the head's pose is applied (engine::XR) and where a scene load's worker is heard from
// (engine::SceneLoader); the replayer feeds the same places, so a replay takes no second path.
//
// The loop that ticks the world calls them around each frame:
//
//     replayer.Next(&dt);    // before the tick: this frame's input, pose, screen and step
//     world.Tick(dt);
//     recorder.FrameDone(dt); // after it: the frame goes to the file at once
//
// A replay also takes a scene load's results in the frames the recorded run took them, however
// fast the machine, and leaves the head camera alone in the frames the recorded run did. A head
// that followed a mouse look is followed by a mouse look again, set where the recorded one was
// set and turned by the replayed input, so the recording keeps no pose for it.
#pragma once

#include <memory>
#include <string>

#include "engine/replay/Recording.h"
#include "engine/xr/HeadPose.h"

namespace engine {

class World;
class Input;
class Screen;
class XR;
class SceneLoader;

class Recorder {
  public:
    // Hooks into the world and writes the header; null with *error when the file cannot be made.
    static std::unique_ptr<Recorder> Start(World& world, const RecordingHeader& header,
                                           const std::string& path, std::string* error);
    ~Recorder();  // unhooks and closes the file with its closing mark
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // After each tick of `dt`: writes the frame. A write that fails logs one line and the
    // recording stops there; the run goes on.
    void FrameDone(float dt);
    void Close();

    const RecordingWriter& writer() const { return *writer_; }

  private:
    explicit Recorder(World& world);

    World& world_;
    Input& input_;
    XR& xr_;
    Screen& screen_;
    SceneLoader& loader_;
    std::unique_ptr<RecordingWriter> writer_;
    RecordedFrame frame_;
    int64_t takesSeen_ = 0;
    bool reported_ = false;
};

// A pose given from outside as it is, to the bit: a replay's head.
class FixedHeadPose : public HeadPoseSource {
  public:
    glm::quat pose{1.f, 0.f, 0.f, 0.f};
    glm::quat Read(World&) override { return pose; }
};

class Replayer {
  public:
    // The recording must outlive the replayer.
    Replayer(World& world, const Recording& recording);
    ~Replayer();
    Replayer(const Replayer&) = delete;
    Replayer& operator=(const Replayer&) = delete;

    // Before each tick: hands the world the next frame's input and sets *dt to its time step.
    // False once every frame is played.
    bool Next(float* dt);
    // Sets the screen's size again as the recorded frame began, after anything of the loop's
    // own (attaching a renderer) set it to its target's.
    void ApplyScreen();
    int64_t frame() const { return cursor_.index(); }

  private:
    Input& input_;
    XR& xr_;
    Screen& screen_;
    SceneLoader& loader_;
    Recording::Cursor cursor_;
    RecordedFrame frame_;
    FixedHeadPose* pose_ = nullptr;  // owned by the XR while it is the source
    MouseLook* look_ = nullptr;      // ...or this
};

}  // namespace engine
