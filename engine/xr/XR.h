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
// ahead from the next frame on.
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
    void SetHeadPoseSource(std::unique_ptr<HeadPoseSource> source) { source_ = std::move(source); }
    template <class T>
    T& UseHeadPose() {
        auto s = std::make_unique<T>();
        T& ref = *s;
        source_ = std::move(s);
        return ref;
    }
    HeadPoseSource* headPoseSource() const { return source_.get(); }
    // The pose applied this frame, after recentring.
    glm::quat headRotation() const { return head_; }
    void Recenter();
    // Called once a frame with the pose applied to the head camera, or null while no source is
    // set and the head camera is left alone: what a recording keeps.
    using PoseTap = std::function<void(const glm::quat* pose)>;
    void SetPoseTap(PoseTap tap) { poseTap_ = std::move(tap); }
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
};

}  // namespace engine
