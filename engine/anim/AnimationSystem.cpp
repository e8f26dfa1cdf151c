#include "engine/anim/AnimationSystem.h"

#include <algorithm>

namespace engine {

std::shared_ptr<const AnimationClip> AnimationSystem::LoadClip(const std::string& fullPath,
                                                               std::string* error) {
    if (auto it = clips_.find(fullPath); it != clips_.end()) return it->second;
    auto clip = std::make_shared<AnimationClip>();
    std::string why;
    if (!LoadAnimationClip(fullPath, clip.get(), &why)) {
        if (error) *error = why;
        return nullptr;
    }
    clips_.emplace(fullPath, clip);
    return clip;
}

void AnimationSystem::Add(Animation& a) {
    if (std::find(animations_.begin(), animations_.end(), &a) == animations_.end())
        animations_.push_back(&a);
}

void AnimationSystem::Remove(Animation& a) {
    auto it = std::find(animations_.begin(), animations_.end(), &a);
    if (it != animations_.end()) animations_.erase(it);
}

void AnimationSystem::AdvanceFrame(float dt) {
    // Nothing here calls game code, so the list cannot change while it is walked.
    struct Fired {
        AnyComponentRef animation;
        size_t first, count;
    };
    std::vector<Fired> fired;
    events_.clear();
    for (Animation* a : animations_) {
        size_t before = events_.size();
        a->Advance(dt, &events_);
        if (events_.size() > before) fired.push_back({a, before, events_.size() - before});
    }
    // Events may switch animations on or off, or destroy objects: fire them last, and only
    // for animations that are still there.
    std::vector<Animation::PendingEvent> events;
    events.swap(events_);
    for (const Fired& f : fired)
        for (size_t i = f.first; i < f.first + f.count; ++i)
            if (auto* a = static_cast<Animation*>(f.animation.get()))
                a->FireEvent(*events[i].event, *events[i].clip);
}

void RegisterAnimTypes(TypeRegistry& types) {
    types.Add<Animation>();
    types.Add<Animator>();
}

}  // namespace engine
