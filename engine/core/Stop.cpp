/*
 * Keeps one process-wide flag that is raised by RequestStop and polled through StopRequested;
 * relaxed ordering suffices because the flag publishes no other data.
 */
#include "engine/core/Stop.h"

#include <atomic>

namespace engine {

namespace {

std::atomic<bool> stopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the flag is set from a signal handler");

}  // namespace

void RequestStop() {
    stopRequested.store(true, std::memory_order_relaxed);
}

bool StopRequested() {
    return stopRequested.load(std::memory_order_relaxed);
}

void ClearStopRequest() {
    stopRequested.store(false, std::memory_order_relaxed);
}

}  // namespace engine
