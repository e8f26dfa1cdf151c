// In a browser: the headset of the page's XR session (web/webxr.js keeps what the session
// said in its last animation frame). Only the web build has it.
#pragma once

#include "engine/render/Renderer.h"
#include "engine/xr/HeadPose.h"

namespace engine {

// The session's pose of this frame onto `pose` and its framebuffer and views onto `frame`;
// false (both left alone) while no session runs or it has not given a pose yet.
bool ReadPageHeadset(TrackedHeadPose* pose, HeadsetFrame* frame);

}  // namespace engine
