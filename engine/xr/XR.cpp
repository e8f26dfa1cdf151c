/*
 * Runs the headset's part of a frame. BeginFrame reads the head source, turns and moves the head
 * camera, reports the pose to the tap and updates the gaze last, so the gaze ray starts from this
 * frame's pose. EndFrame carries out a requested device load. The stereo flag, the eye size and
 * the viewer's field of view are copied to the event system's camera whenever stereo may have
 * changed.
 */
#include "engine/xr/XR.h"

#include <algorithm>

#include "engine/input/Input.h"
#include "engine/ui/Screen.h"

namespace engine {

// The screen and the event system come first, so they are never created while the world runs
// the subsystems' frame calls.
XR::XR(World& world) : Subsystem(world) {
    world.Service<Screen>();
    world.Service<EventSystem>();
}

void XR::LoadDeviceByName(std::string_view name) {
    pendingDevice_ = std::string(name);
    loadPending_ = true;
}

// Several loads asked for in one frame collapse into the last. `name` refers to pendingDevice_
// itself, so that string is cleared only after its final use.
void XR::EndFrame() {
    if (!loadPending_) return;
    loadPending_ = false;
    const std::string& name = pendingDevice_;
    if (name.empty() || name == "None") {
        device_.clear();
    } else if (name == "cardboard") {
        device_ = name;
    } else {
        world().log().Write("XR: no device named \"" + name + "\"; running without a headset");
        device_.clear();
    }
    pendingDevice_.clear();
    if (device_.empty()) enabled_ = false;
    ApplyEventCamera();
}

void XR::SetEnabled(bool on) {
    // With no device loaded before, enabling in the same frame as LoadDeviceByName() is refused,
    // because device_ changes only in EndFrame().
    if (on && !isDeviceActive()) {
        world().log().Write("XR: no device loaded; stereo stays off");
        on = false;
    }
    enabled_ = on;
    ApplyEventCamera();
}

int XR::eyeTextureWidth() const {
    const Screen& s = world().Service<Screen>();
    // A 1280-pixel screen at renderScale 0.5 gives 320 in stereo, but 1280 with stereo off, where
    // the scale is ignored.
    float w = enabled_ ? float(s.size().x) / 2.f : float(s.size().x);
    return std::max(1, int(w * (enabled_ ? renderScale : 1.f)));
}

int XR::eyeTextureHeight() const {
    const Screen& s = world().Service<Screen>();
    return std::max(1, int(float(s.size().y) * (enabled_ ? renderScale : 1.f)));
}

void XR::Recenter() {
    // Taken from the pose before recentring, so a second call at a raw heading of 30 gives 30
    // again rather than 0.
    headingOffset_ = EulerAngles(raw_).y;
}

// Screen points of the user interface are given in one eye's image while in stereo.
void XR::ApplyEventCamera() {
    EventCamera& cam = world().Service<EventSystem>().eventCamera;
    cam.stereo = enabled_;
    if (enabled_) {
        cam.viewport = {float(eyeTextureWidth()), float(eyeTextureHeight())};
        cam.verticalFov = viewer_.verticalFov();
    } else {
        cam.viewport = glm::vec2(0.f);
        cam.verticalFov = 60.f;
    }
}

void XR::BeginFrame() {
    ApplyEventCamera();  // follows the screen size too
    GameObject* camera = headCamera();
    PoseSeen seen;
    MouseLook lookStart;
    if (poseTap_ && source_) {
        seen.mouseLook = dynamic_cast<const MouseLook*>(source_.get());
        // Copied before Read() below, which advances a mouse look's angles. The counters differ
        // only in the first frame after a source or a tap is set.
        if (seen.mouseLook && tappedSets_ != sourceSets_) {
            lookStart = *seen.mouseLook;
            seen.lookStart = &lookStart;
        }
    }
    tappedSets_ = sourceSets_;
    if (source_) {
        raw_ = source_->Read(world());
        // Never recentred, the pose is the source's to the bit, so a replayed pose is the
        // recorded one.
        head_ = headingOffset_ == 0.f ? raw_ : AngleAxis(-headingOffset_, {0, 1, 0}) * raw_;
        if (camera) camera->transform().SetLocalRotation(head_);
    }
    glm::vec3 offset(0.f);
    if (source_ && camera && source_->ReadPosition(world(), &offset)) {
        // The resting place is stored once per camera and each offset is added to it, so offsets
        // don't pile up: height 1.6 with offset 0.1 stays 1.7 on every frame.
        if (moved_.get() != camera) {
            if (GameObject* was = moved_.get()) was->transform().SetLocalPosition(movedFrom_);
            moved_ = camera;
            movedFrom_ = camera->transform().localPosition();
        }
        if (headingOffset_ != 0.f) offset = AngleAxis(-headingOffset_, {0, 1, 0}) * offset;
        camera->transform().SetLocalPosition(movedFrom_ + offset);
    } else if (GameObject* was = moved_.get()) {
        was->transform().SetLocalPosition(movedFrom_);
        moved_ = nullptr;
    }
    // The pointers in `seen` lead to locals and to raw_, so a tap must copy what it wants to keep.
    if (poseTap_) {
        seen.pose = source_ ? &raw_ : nullptr;
        seen.headingOffset = headingOffset_;
        poseTap_(seen);
    }
    Input* input = world().FindService<Input>();
    bool click = enabled_ && input && input->GetMouseButtonDown(0);
    gaze.Update(world(), camera, click);
}

}  // namespace engine
