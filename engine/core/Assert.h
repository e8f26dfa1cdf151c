// DEADGAZE_ASSERT(condition, what): an invariant of the engine that no scene, input or timing
// can break, only a fault in the code itself (a caller breaking an entry point's precondition:
// an object of another world, a call from another thread, a scene built inside a frame). The
// check is on in every build but one that asks to drop it, whatever NDEBUG says: Debug,
// RelWithDebInfo (the test stage and the bot's runs) and the sanitizer build at any
// optimisation. It prints the condition, `what` and the place to stderr and aborts at once, so
// the fault shows where it happens instead of as a wrong result later. A Release build
// (CMake defines DEADGAZE_ASSERTS_OFF there unless it is the sanitizer build, which defines
// DEADGAZE_CHECKED) compiles the check away without evaluating the condition.
#pragma once

#include <cstdio>
#include <cstdlib>

#if defined(DEADGAZE_ASSERTS_OFF) && !defined(DEADGAZE_CHECKED)
#define DEADGAZE_ASSERTS_ON 0
#else
#define DEADGAZE_ASSERTS_ON 1
#endif

namespace engine {

[[noreturn]] inline void AssertFailed(const char* condition, const char* what, const char* file,
                                      int line) {
    std::fprintf(stderr, "%s:%d: invariant broken: %s (%s)\n", file, line, what, condition);
    std::fflush(stderr);
    std::abort();
}

}  // namespace engine

#if DEADGAZE_ASSERTS_ON
#define DEADGAZE_ASSERT(condition, what) \
    ((condition) ? void(0) : ::engine::AssertFailed(#condition, what, __FILE__, __LINE__))
#else
#define DEADGAZE_ASSERT(condition, what) ((void)sizeof(!(condition)), (void)sizeof(what))
#endif
