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

// The leak checker stops every thread to scan it; following the thread-local blocks that
// libraries opened at run time (Mesa's driver threads) take, it now and then reads a range
// that was never real and dies after the test has passed. Those blocks are not followed.
extern "C" const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}

// The leak checker's suppressions for the system libraries the tests cannot free.
extern "C" const char* __lsan_default_options() {
    return "suppressions=" DEADGAZE_LSAN_SUPPRESSIONS;
}
