/*
 * Copies the headset state that the page keeps in a JavaScript object into the engine's structs,
 * afresh on each call. The view count is asked for first and decides whether to go on; one script
 * block then fills the pose and sizes, and another runs for each view. The scripts write straight
 * to the addresses they are given.
 */
#include "engine/render/PageHeadset.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdint>
#include <glm/gtc/type_ptr.hpp>

namespace engine {

bool ReadPageHeadset(TrackedHeadPose* pose, HeadsetFrame* frame) {
    const int views = EM_ASM_INT({
        var x = Module["deadgazeXr"];
        return x && x.active ? x.views.length : 0;
    });
    if (views <= 0) return false;
    // The page's arrays are copied straight into ours (a fresh view of the memory each time:
    // it may have grown since the last).
    float orientation[4] = {0, 0, 0, 1}, position[3] = {0, 0, 0};
    int32_t sizes[4] = {0, 1, 1, 0};  // framebuffer, width, height, has a position
    EM_ASM(
        {
            var x = Module["deadgazeXr"];
            new Float32Array(wasmMemory.buffer, $0, 4).set(x.orientation);
            if (x.position) new Float32Array(wasmMemory.buffer, $1, 3).set(x.position);
            new Int32Array(wasmMemory.buffer, $2, 4).set([
                x.framebuffer, x.width, x.height, x.position ? 1 : 0
            ]);
        },
        orientation, position, sizes);
    // The flag decides, because without a position the array still holds zeros, which would pass
    // for a real point at the origin.
    pose->SetFromWebXr(orientation, sizes[3] ? position : nullptr);
    // Clamped before the cast: -1 would otherwise wrap to 4294967295.
    frame->framebuffer = uint32_t(std::max(0, sizes[0]));
    frame->width = std::max(1, sizes[1]);
    frame->height = std::max(1, sizes[2]);
    frame->viewCount = std::min(views, 2);
    for (int i = 0; i < frame->viewCount; ++i) {
        HeadsetView& v = frame->views[i];
        int32_t viewport[4] = {0, 0, 1, 1};
        // The 16 floats are copied in order and glm stores columns first, so the page's matrices
        // must be column-major, as WebXR's are.
        EM_ASM(
            {
                var v = Module["deadgazeXr"].views[$0];
                new Int32Array(wasmMemory.buffer, $1, 4).set(v.viewport);
                new Float32Array(wasmMemory.buffer, $2, 16).set(v.view);
                new Float32Array(wasmMemory.buffer, $3, 16).set(v.projection);
            },
            i, viewport, glm::value_ptr(v.view), glm::value_ptr(v.projection));
        v.x = viewport[0];
        v.y = viewport[1];
        v.width = viewport[2];
        v.height = viewport[3];
    }
    return true;
}

}  // namespace engine
