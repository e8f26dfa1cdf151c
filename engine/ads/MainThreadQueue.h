// Work handed to the main thread: an SDK may finish a load on a thread of its own, but the
// placements' handlers run on the main thread, between the world's frame phases. Post from
// any thread; Deliver runs on the main thread, in posting order.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/ads/AdsSdk.h"

namespace engine {

class MainThreadQueue {
  public:
    void Post(std::function<void()> task);
    // Raises the event on the ad later, unless the ad is gone by then.
    void Post(const std::shared_ptr<Ad>& ad, AdEvent event, AdEventArgs args = {});
    // Runs what was posted before the call; work posted while it runs waits for the next.
    void Deliver();
    bool empty() const;

  private:
    mutable std::mutex mutex_;
    std::vector<std::function<void()>> tasks_;
};

}  // namespace engine
