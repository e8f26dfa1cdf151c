// Every test program runs headless and silent wherever it is started from (CTest, a shell, a
// debugger): no window on the desktop, no sound device, no audio library chatter. A setting
// the caller made in the environment wins.
#include <cstdlib>

namespace {

const bool kHeadless = [] {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    setenv("ALSOFT_LOGLEVEL", "0", 0);
    return true;
}();

}  // namespace

// The leak checker's suppressions for the system libraries the tests cannot free.
extern "C" const char* __lsan_default_options() {
    return "suppressions=" DEADGAZE_LSAN_SUPPRESSIONS;
}
