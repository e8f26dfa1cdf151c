// The headset: which device is loaded, whether the view renders in stereo, the size of each
// eye's image, the head pose and the gaze pointer.
//
// Devices by name: "cardboard" is a phone headset with lens distortion and a built-in
// default viewer; "" (or "None") is no headset. Loading takes effect at the end of the frame,
// so the game loads a device, waits one frame, then switches stereo on. Stereo stays off
// while no device is loaded, and unloading a device switches it off. The renderer follows
// `enabled()`; with stereo off the one view is the whole screen.
//
// The head pose, when a source is set, turns the head camera each frame before the frame
// update: the active object tagged "MainCamera" takes the pose as its local rotation, so the
// rig's own turning (its parent) adds to it. Recenter() makes the current heading straight
// ahead from the next frame on. A source that tracks position moves the camera from its place
// on the rig by the head's offset (turned by the recentring like the pose), and the camera
// goes back to that place when the source stops tracking.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/World.h"
#include "engine/xr/GazePointer.h"
#include "engine/xr/HeadPose.h"
#include "engine/xr/ViewerProfile.h"

namespace engine {

class XR : public Subsystem {
  public:
    explicit XR(World& world);
    int order() const override { return -60; }  // after input, before the event system
    void BeginFrame() override;
    void EndFrame() override;

    // --- device ----------------------------------------------------------------------
    void LoadDeviceByName(std::string_view name);
    const std::string& loadedDeviceName() const { return device_; }
    bool isDeviceActive() const { return !device_.empty(); }
    bool lensDistortion() const { return isDeviceActive(); }
    const ViewerProfile* viewer() const { return isDeviceActive() ? &viewer_ : nullptr; }
    void SetViewer(ViewerProfile v) { viewer_ = std::move(v); }

    bool enabled() const { return enabled_; }
    void SetEnabled(bool on);

    float renderScale = 1.f;  // eye images at this fraction of the screen's resolution
    int eyeTextureWidth() const;
    int eyeTextureHeight() const;

    // --- head pose -------------------------------------------------------------------
    void SetHeadPoseSource(std::unique_ptr<HeadPoseSource> source) {
        source_ = std::move(source);
        ++sourceSets_;
    }
    template <class T>
    T& UseHeadPose() {
        auto s = std::make_unique<T>();
        T& ref = *s;
        SetHeadPoseSource(std::move(s));
        return ref;
    }
    HeadPoseSource* headPoseSource() const { return source_.get(); }
    // The pose applied this frame, after recentring.
    glm::quat headRotation() const { return head_; }
    void Recenter();
    // The degrees Recenter() takes off the heading; a replay sets them as they were.
    float headingOffset() const { return headingOffset_; }
    void SetHeadingOffset(float degrees) { headingOffset_ = degrees; }

    // What a recording keeps of the head, told once a frame as the pose is read.
    struct PoseSeen {
        const glm::quat* pose = nullptr;  // the source's pose before recentring; null: no source,
                                          // the head camera left alone
        const MouseLook* mouseLook = nullptr;  // the source, when it is a mouse look...
        const MouseLook* lookStart = nullptr;  // ...and, in the frame it was set, as it stood
        float headingOffset = 0;
    };
    using PoseTap = std::function<void(const PoseSeen& seen)>;
    void SetPoseTap(PoseTap tap) {
        poseTap_ = std::move(tap);
        tappedSets_ = sourceSets_ - 1;  // the source in place counts as set when the tap begins
    }
    GameObject* headCamera() const { return world().FindWithTag("MainCamera"); }

    GazePointer gaze;

  private:
    void ApplyEventCamera();

    std::string device_;
    std::string pendingDevice_;
    bool loadPending_ = false;
    bool enabled_ = false;
    ViewerProfile viewer_ = DefaultCardboardViewer();
    std::unique_ptr<HeadPoseSource> source_;
    glm::quat raw_{1.f, 0.f, 0.f, 0.f};
    glm::quat head_{1.f, 0.f, 0.f, 0.f};
    float headingOffset_ = 0.f;  // degrees taken off the heading by Recenter()
    PoseTap poseTap_;
    ObjectRef moved_;           // the camera a tracked position moved...
    glm::vec3 movedFrom_{0.f};  // ...and its place on the rig before that
    uint64_t sourceSets_ = 0, tappedSets_ = 0;
};

}  // namespace engine
