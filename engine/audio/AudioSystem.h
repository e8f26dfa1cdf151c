// The audio module's per-world state: the clip cache, the sources and listeners that are
// switched on, and the device they sound through. In phase 6 of the frame it moves every
// source's clock on by the frame time and hands the device its voices and the listener's
// place (the AudioListener's transform, else the object tagged "MainCamera").
//
// The device opens on first need: OpenAL Soft's default device, or the one OpenDevice names.
// With none (no sound card and no null driver) the world logs one line and runs silent.
#pragma once

#include <glm/vec3.hpp>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/World.h"

namespace engine {

class AudioSystem : public Subsystem {
  public:
    explicit AudioSystem(World& world) : Subsystem(world) {}
    int order() const override { return 100; }  // after animation has moved the bones

    // A sound file by its full path, decoded once per world; null with the reason when broken.
    std::shared_ptr<const AudioClip> LoadClip(const std::string& fullPath,
                                              std::string* error = nullptr);
    // A clip decoded elsewhere (a loading screen's worker) for that path; the first one kept
    // wins, so every source of a path shares one clip.
    void AdoptClip(const std::string& fullPath, std::shared_ptr<const AudioClip> clip) {
        if (clip) clips_.emplace(fullPath, std::move(clip));
    }

    // Opens the OpenAL device of that name ("" for the default); false, after the one log
    // line, when there is none and the world runs silent.
    bool OpenDevice(const std::string& name = {});
    void UseDevice(std::unique_ptr<AudioDevice> device) { device_ = std::move(device); }
    AudioDevice& device();  // opens the default on first need
    AudioDevice* openedDevice() const { return device_.get(); }

    void Add(AudioSource& s);
    void Remove(AudioSource& s);
    void Add(AudioListener& l);
    void Remove(AudioListener& l);
    glm::vec3 listenerPosition() const { return listenerPosition_; }

    void AdvanceFrame(float dt) override;

  private:
    std::unordered_map<std::string, std::shared_ptr<const AudioClip>> clips_;
    std::unique_ptr<AudioDevice> device_;
    std::vector<AudioSource*> sources_;
    std::vector<AudioListener*> listeners_;
    glm::vec3 listenerPosition_{0.f};
};

// Registers AudioSource and AudioListener under their names, for scene files.
void RegisterAudioTypes(TypeRegistry& types);

}  // namespace engine
