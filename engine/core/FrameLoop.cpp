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

PageFrames* pageFrames = nullptr;  // the page's loop, once it runs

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
    pageFrames = frames;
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

}  // namespace engine

// A headset's session in the page has animation frames of its own, in which its pose and
// views are fresh: while it runs the page holds its own frames and calls each of the loop's
// frames from the session's.
extern "C" {
// Holds the page's own animation frames (1) or lets them run again (0).
DEADGAZE_PAGE_CALL void deadgaze_page_frames_held(int held) {
    if (held)
        emscripten_pause_main_loop();
    else
        emscripten_resume_main_loop();
}
// Runs one frame of the loop now; 0 when no loop runs (yet).
DEADGAZE_PAGE_CALL int deadgaze_page_frame() {
    if (!engine::pageFrames) return 0;
    engine::OnAnimationFrame(engine::pageFrames);
    return 1;
}
}

namespace engine {

#else

int RunFrameLoop(std::function<bool()> frame, std::function<int()> end) {
    while (frame()) {
    }
    return end();
}

#endif

}  // namespace engine
