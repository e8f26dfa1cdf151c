// The machine's monotonic clock, for real frame times: it never jumps when the wall clock is
// set, and it runs in nanoseconds. Game time is the world's `Time`; a window's loop measures
// each frame with a `FrameClock` and hands the seconds to `World::Tick`.
#pragma once

#include <cstdint>

namespace engine {

// Nanoseconds on the monotonic clock since an arbitrary start (the same within a process).
int64_t MonotonicNanoseconds();

// Measures the time between laps: made, it starts; each Lap() returns the seconds since the
// last one (or since it was made) and starts the next.
class FrameClock {
  public:
    FrameClock();
    double Lap();

  private:
    int64_t last_;
};

}  // namespace engine
