// The animation module's per-world state: the clip cache and the Animations that are
// switched on. In phase 6 of the frame it advances them all by the frame time, writes their
// poses, then fires the animation events that were passed, each guarded like any callback.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/anim/Animation.h"
#include "engine/core/World.h"

namespace engine {

class AnimationSystem : public Subsystem {
  public:
    explicit AnimationSystem(World& world) : Subsystem(world) {}

    // A clip file by its full path, read once per world; null with the reason when broken.
    std::shared_ptr<const AnimationClip> LoadClip(const std::string& fullPath,
                                                  std::string* error = nullptr);
    // A clip decoded elsewhere (a loading screen's worker) for that path; the first one kept
    // wins, so every source of a path shares one clip.
    void AdoptClip(const std::string& fullPath, std::shared_ptr<const AnimationClip> clip) {
        if (clip) clips_.emplace(fullPath, std::move(clip));
    }

    void Add(Animation& a);
    void Remove(Animation& a);
    size_t playingCount() const { return animations_.size(); }

    void AdvanceFrame(float dt) override;

  private:
    std::unordered_map<std::string, std::shared_ptr<const AnimationClip>> clips_;
    std::vector<Animation*> animations_;  // switched on, in the order they came
    std::vector<Animation::PendingEvent> events_;
};

// Registers Animation and Animator under their names, for scene files.
void RegisterAnimTypes(TypeRegistry& types);

}  // namespace engine
