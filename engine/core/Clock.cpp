/*
 * Reads the steady clock and measures laps as differences between two readings.
 */
#include "engine/core/Clock.h"

#include <chrono>

namespace engine {

int64_t MonotonicNanoseconds() {
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

FrameClock::FrameClock() : last_(MonotonicNanoseconds()) {}

double FrameClock::Lap() {
    // One reading ends this lap and starts the next, so no time falls between them.
    const int64_t now = MonotonicNanoseconds();
    const double seconds = double(now - last_) * 1e-9;
    last_ = now;
    return seconds;
}

}  // namespace engine
