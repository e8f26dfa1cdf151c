// DEADGAZE_ASSERT(condition, what): an invariant of the engine that no scene, input or timing
// can break, only a fault in the code itself. Checked builds (Debug, and the sanitizer build,
// which defines DEADGAZE_CHECKED) print the condition, `what` and the place to stderr and
// abort at once, so the fault shows where it happens instead of as a wrong result later.
// Release builds compile the check away without evaluating the condition.
#pragma once

#include <cstdio>
#include <cstdlib>

#if !defined(NDEBUG) || defined(DEADGAZE_CHECKED)
#define DEADGAZE_ASSERTS_ON 1
#else
#define DEADGAZE_ASSERTS_ON 0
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
#define DEADGAZE_ASSERT(condition, what) ((void)sizeof(!(condition)))
#endif
