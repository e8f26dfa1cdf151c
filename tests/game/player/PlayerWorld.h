// Pieces shared by the player tests: an audio device that writes down what it is asked to
// play, and clips made in code.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/Animation.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/World.h"

namespace playertest {

struct Heard {
    std::string clip;
    float gain;
};

// Every voice started, in order: one-shots and clips alike.
class RecordingDevice : public engine::AudioDevice {
  public:
    explicit RecordingDevice(std::vector<Heard>* heard) : heard_(heard) {}
    std::string name() const override { return "recording"; }
    Voice Start(const std::shared_ptr<const engine::AudioClip>& clip, const engine::VoiceParams& p,
                float) override {
        heard_->push_back({clip->name, p.gain});
        return ++next_;
    }
    void Update(Voice, const engine::VoiceParams&) override {}
    void SetPaused(Voice, bool) override {}
    void Stop(Voice) override {}
    void SetListener(glm::vec3, glm::vec3, glm::vec3) override {}
    size_t voiceCount() const override { return 0; }

  private:
    std::vector<Heard>* heard_;
    Voice next_ = 0;
};

// Sends the world's sounds to `heard` (which must outlive the world).
inline void RecordAudio(engine::World& w, std::vector<Heard>* heard) {
    w.Service<engine::AudioSystem>().UseDevice(std::make_unique<RecordingDevice>(heard));
}

// A sound of `seconds` of silence, named so the recording tells it apart.
inline engine::AudioClipRef Sound(const std::string& name, float seconds = 0.5f) {
    auto clip = std::make_shared<engine::AudioClip>();
    clip->name = name;
    clip->sampleRate = 1000;
    clip->channels = 1;
    clip->samples.assign(size_t(seconds * 1000), 0);
    return engine::AudioClipRef(clip);
}

// Clips without motion: enough for the states, times and fades the player's behaviours read.
inline void AddClips(engine::Animation& anim, std::initializer_list<const char*> names,
                     engine::WrapMode wrap = engine::WrapMode::Loop) {
    for (const char* name : names) {
        auto clip = std::make_shared<engine::AnimationClip>();
        clip->name = name;
        clip->length = 1;
        clip->wrapMode = wrap;
        anim.AddClip(clip);
    }
}

}  // namespace playertest
