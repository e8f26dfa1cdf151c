/*
 * Records what drives the world frame by frame and plays it back. While recording, taps on the
 * input and XR services gather events, screen size and head state in one pending frame, which
 * FrameDone completes with the time step and loader takes and writes out. For playback, Next reads
 * one frame, pushes its state into the same services and returns the time step to run it with.
 * Both sides hold references to the world's services, so the world must outlive them.
 */
#include "engine/replay/Recorder.h"

#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/loading/SceneLoader.h"
#include "engine/ui/Screen.h"
#include "engine/xr/XR.h"

namespace engine {

// The services are made here, before the first tick, never while the world runs its frame.
Recorder::Recorder(World& world)
    : world_(world),
      input_(world.Service<Input>()),
      xr_(world.Service<XR>()),
      screen_(world.Service<Screen>()),
      loader_(world.Service<SceneLoader>()) {}

// Returns null if the writer cannot be created, before any tap is set. The taps capture the
// recorder's raw address, which stays put when the unique_ptr moves; Close removes them before the
// object goes.
std::unique_ptr<Recorder> Recorder::Start(World& world, const RecordingHeader& header,
                                          const std::string& path, std::string* error) {
    std::unique_ptr<Recorder> r(new Recorder(world));
    r->writer_ = RecordingWriter::Create(path, header, error);
    if (!r->writer_) return nullptr;
    // Takes made before the recording started must not count towards its first frame.
    r->takesSeen_ = r->loader_.takes();
    Recorder* self = r.get();
    r->input_.SetTap([self](const std::vector<InputEvent>& events) {
        // Appended rather than assigned, so events from several tap calls before one FrameDone are
        // all kept.
        self->frame_.events.insert(self->frame_.events.end(), events.begin(), events.end());
        self->frame_.screen = {self->screen_.width, self->screen_.height};
    });
    r->xr_.SetPoseTap([self](const XR::PoseSeen& seen) {
        using Head = RecordedFrame::Head;
        RecordedFrame& f = self->frame_;
        f.headingOffset = seen.headingOffset;
        f.lookStart.reset();
        if (seen.mouseLook) {
            f.head = Head::MouseLook;
            if (seen.lookStart) {
                f.lookStart = MouseLookStart{seen.lookStart->sensitivity, seen.lookStart->yaw,
                                             seen.lookStart->pitch};
            }
        } else if (seen.pose) {
            f.head = Head::Pose;
            f.pose = *seen.pose;
        } else {
            f.head = Head::Still;
        }
    });
    return r;
}

Recorder::~Recorder() {
    Close();
}

// Does nothing without a writer, as when Start failed. The destructor calls it again after an
// explicit Close, and reported_ keeps a failure from being logged twice.
void Recorder::Close() {
    if (!writer_) return;
    input_.SetTap(nullptr);
    xr_.SetPoseTap(nullptr);
    writer_->Close();
    if (writer_->failed() && !reported_) {
        reported_ = true;
        world_.log().Write("recording: " + writer_->error());
    }
}

void Recorder::FrameDone(float dt) {
    if (!writer_) return;
    frame_.dt = dt;
    // The loader's count is a running total, so the frame stores the difference: 5 before and 7
    // now records 2.
    frame_.loaderTakes = int(loader_.takes() - takesSeen_);
    takesSeen_ = loader_.takes();
    writer_->Write(frame_);
    frame_.events.clear();
    frame_.lookStart.reset();
    if (writer_->failed() && !reported_) {
        reported_ = true;
        world_.log().Write("recording: " + writer_->error() + "; the recording stops here");
    }
}

Replayer::Replayer(World& world, const Recording& recording)
    : input_(world.Service<Input>()),
      xr_(world.Service<XR>()),
      screen_(world.Service<Screen>()),
      loader_(world.Service<SceneLoader>()),
      cursor_(recording) {
    loader_.FollowRecording(true);
    xr_.SetHeadPoseSource(nullptr);
}

Replayer::~Replayer() {
    loader_.FollowRecording(false);
    // XR owns the source and pose_ only observes it. The address check leaves alone a source that
    // someone else has installed since.
    if (pose_ && xr_.headPoseSource() == pose_) xr_.SetHeadPoseSource(nullptr);
}

// At the end of the recording it returns false and leaves dt and the services as they were.
bool Replayer::Next(float* dt) {
    if (!cursor_.Next(&frame_)) return false;
    screen_.SetSize(frame_.screen.x, frame_.screen.y);
    for (const InputEvent& e : frame_.events) input_.Push(e);
    using Head = RecordedFrame::Head;
    xr_.SetHeadingOffset(frame_.headingOffset);
    switch (frame_.head) {
        case Head::Pose:
            // An installed source is reused and only its pose changes; a new one is made when the
            // mode switches or another source took its place.
            if (!pose_ || xr_.headPoseSource() != pose_) {
                auto source = std::make_unique<FixedHeadPose>();
                pose_ = source.get();
                look_ = nullptr;
                xr_.SetHeadPoseSource(std::move(source));
            }
            pose_->pose = frame_.pose;
            break;
        case Head::MouseLook:
            // The look works the pose out from the replayed input, as it did when recorded.
            if (frame_.lookStart || !look_ || xr_.headPoseSource() != look_) {
                auto look = std::make_unique<MouseLook>();
                const MouseLookStart start = frame_.lookStart.value_or(MouseLookStart{});
                look->sensitivity = start.sensitivity;
                look->yaw = start.yaw;
                look->pitch = start.pitch;
                look_ = look.get();
                pose_ = nullptr;
                xr_.SetHeadPoseSource(std::move(look));
            }
            break;
        case Head::Still:
            if (xr_.headPoseSource()) xr_.SetHeadPoseSource(nullptr);
            pose_ = nullptr;
            look_ = nullptr;
            break;
    }
    loader_.AllowTakes(frame_.loaderTakes);
    *dt = frame_.dt;
    return true;
}

// Sets the current frame's recorded size again, for use after something else has changed it;
// before the first frame is read there is none to apply.
void Replayer::ApplyScreen() {
    if (cursor_.index() > 0) screen_.SetSize(frame_.screen.x, frame_.screen.y);
}

}  // namespace engine
