/*
 * Shares decoded clips and drives the switched-on sources once a frame. AdvanceFrame places the
 * listener first, then lets each source update its voices, then has the device clean up. Sources
 * and listeners are held as plain pointers, so they must remove themselves before they go.
 */
#include "engine/audio/AudioSystem.h"

#include <algorithm>

#include "engine/core/GameObject.h"

namespace engine {

std::shared_ptr<const AudioClip> AudioSystem::LoadClip(const std::string& fullPath,
                                                       std::string* error) {
    if (auto it = clips_.find(fullPath); it != clips_.end()) return it->second;
    auto clip = std::make_shared<AudioClip>();
    // A failed load is not cached, so the next request reads the file again.
    if (!LoadAudioClip(fullPath, clip.get(), error)) return nullptr;
    clips_.emplace(fullPath, clip);
    return clip;
}

bool AudioSystem::OpenDevice(const std::string& name) {
    std::string why;
    device_ = OpenOpenAlDevice(name, &why);
    if (device_) return true;
    world().log().Write("audio: " + why + ", the game runs silent");
    // The silent device stays in place, so later calls to device() neither retry nor log again.
    device_ = std::make_unique<SilentDevice>();
    return false;
}

AudioDevice& AudioSystem::device() {
    if (!device_) OpenDevice();
    return *device_;
}

void AudioSystem::Add(AudioSource& s) {
    // A source listed twice would have its clocks advanced twice a frame.
    if (std::find(sources_.begin(), sources_.end(), &s) == sources_.end()) sources_.push_back(&s);
}

void AudioSystem::Remove(AudioSource& s) {
    std::erase(sources_, &s);
}

void AudioSystem::Add(AudioListener& l) {
    if (std::find(listeners_.begin(), listeners_.end(), &l) == listeners_.end())
        listeners_.push_back(&l);
}

void AudioSystem::Remove(AudioListener& l) {
    std::erase(listeners_, &l);
}

void AudioSystem::AdvanceFrame(float dt) {
    if (sources_.empty() && !device_) return;  // a world without sound opens no device
    AudioDevice& d = device();
    const Transform* ears = nullptr;
    if (!listeners_.empty())
        ears = &listeners_.front()->transform();
    else if (GameObject* cam = world().FindWithTag("MainCamera"))
        ears = &cam->transform();
    // With no ears found, the listener stays where it last was.
    if (ears) {
        listenerPosition_ = ears->position();
        d.SetListener(listenerPosition_, ears->forward(), ears->up());
    }
    // Sources call no game code here, so the list holds still while it is walked.
    for (AudioSource* s : sources_) s->Advance(dt, d);
    // Comes after the sources, which may just have let go of their last hold on a clip.
    d.Collect();
}

void RegisterAudioTypes(TypeRegistry& types) {
    types.Add<AudioSource>();
    types.Add<AudioListener>();
}

}  // namespace engine
