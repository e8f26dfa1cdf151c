// A request to stop the program, made from a signal handler. The frame loop looks at it once a
// frame; work that keeps the loop waiting longer than a frame (building a scene, checking a big
// file, the loading worker's reading) looks at it as it goes and ends early, so the program
// stops within a frame or so wherever the signal finds it.
#pragma once

namespace engine {

// Async-signal-safe: only sets a lock-free flag.
void RequestStop();
bool StopRequested();
// Forgets the request (for tests, which stop and carry on).
void ClearStopRequest();

}  // namespace engine
