// The world's clock. `deltaTime` is the frame's time (the fixed step while physics-step calls
// run), clamped to `maximumDeltaTime`; `time` is game time since the world started.
#pragma once

#include <cstdint>

namespace engine {

struct Time {
    double time = 0;               // game time since start, at the current phase
    float deltaTime = 0;           // this frame's time, or the fixed step inside fixed steps
    float unscaledDeltaTime = 0;   // the frame time as it was given, before the clamp
    float fixedDeltaTime = 0.02f;  // the physics step
    float maximumDeltaTime = 1.0f / 3.0f;
    float frameDeltaTime = 0;  // this frame's clamped time, also inside fixed steps
    double fixedTime = 0;      // game time at the last fixed step
    int64_t frameCount = 0;    // the number of the current frame, from 1
    bool inFixedStep = false;
};

}  // namespace engine
