// Who calls a window's frames. On the desktop the program does, in a loop of its own; a page in
// a browser may not hold on to control, so there the page calls one frame per animation frame
// and has the control back in between. The game's loop is written once, as a frame call and an
// ending, and this runs it either way.
#pragma once

#include <functional>

// Marks a function of the program that a browser's page calls by name (its questions of the
// game being played), so that the linker keeps it. The engine's own name for the toolchain's
// mark, so the app needs no header of the browser's platform.
#define DEADGAZE_PAGE_CALL __attribute__((used))

namespace engine {

// Calls `frame` until it answers false, then `end` once, whose answer is the run's exit code.
// On the desktop that is a plain loop and the code is returned. In a browser this returns
// never: the frames run from the page's animation frames, the callers' stack (the world, the
// loop's state) stays as it was for them, and the program exits with `end`'s code.
int RunFrameLoop(std::function<bool()> frame, std::function<int()> end);

}  // namespace engine
