#include "engine/core/FrameLoop.h"

#if defined(__EMSCRIPTEN__)
#include <emscripten/emscripten.h>
#include <emscripten/stack.h>
#endif

#include <utility>

namespace engine {

#if defined(__EMSCRIPTEN__)

namespace {

struct PageFrames {
    std::function<bool()> frame;
    std::function<int()> end;
};

void OnAnimationFrame(void* arg) {
    auto* frames = static_cast<PageFrames*>(arg);
    const double start = emscripten_get_now();
    const bool more = frames->frame();
    // For the page's measures: when the first frame was drawn (from the page's opening) and
    // how long the frames took in all.
    EM_ASM(
        {
            if (!Module["deadgazeFirstFrameAt"]) Module["deadgazeFirstFrameAt"] = performance.now();
            Module["deadgazeFrameMs"] = (Module["deadgazeFrameMs"] || 0) + $0;
        },
        emscripten_get_now() - start);
    if (more) return;
    emscripten_cancel_main_loop();
    emscripten_force_exit(frames->end());
}

}  // namespace

int RunFrameLoop(std::function<bool()> frame, std::function<int()> end) {
    auto* frames = new PageFrames{std::move(frame), std::move(end)};  // lives as long as the page
    // Handing control back to the page unwinds the JavaScript stack, and the exception handlers
    // on the way put the wasm stack pointer back up to main's frame; everything called later
    // (frames, the page's event handlers) would then write over the frames of this call's
    // callers, which the frame calls still use. So once this turn of the page is over (a
    // microtask runs before any event), the stack starts again below this very call.
    const uintptr_t below = emscripten_stack_get_current();
    EM_ASM(
        {
            var sp = $0;
            Promise.resolve().then(function() { stackRestore(sp); });
        },
        below);
    emscripten_set_main_loop_arg(OnAnimationFrame, frames, 0, 1);
    return 0;  // not reached: the call above hands control to the page for good
}

#else

int RunFrameLoop(std::function<bool()> frame, std::function<int()> end) {
    while (frame()) {
    }
    return end();
}

#endif

}  // namespace engine
