/*
 * Collects tasks under a mutex and runs them later as one batch, so posting and running can happen
 * on different threads.
 */
#include "engine/ads/MainThreadQueue.h"

namespace engine {

void MainThreadQueue::Post(std::function<void()> task) {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
}

void MainThreadQueue::Post(const std::shared_ptr<Ad>& ad, AdEvent event, AdEventArgs args) {
    Post([weak = std::weak_ptr<Ad>(ad), event, args = std::move(args)] {
        if (auto a = weak.lock()) a->Raise(event, args);
    });
}

void MainThreadQueue::Deliver() {
    // The batch runs with the mutex released, so a task may itself call Post.
    std::vector<std::function<void()>> now;
    {
        std::lock_guard lock(mutex_);
        now.swap(tasks_);
    }
    for (auto& task : now) task();
}

bool MainThreadQueue::empty() const {
    std::lock_guard lock(mutex_);
    return tasks_.empty();
}

}  // namespace engine
