// What the audio system plays its voices through: an OpenAL Soft device with 3D positions,
// or nothing at all. The playback state (what plays, for how long) is the system's own, so
// a run without a device behaves the same as one with a sound card; the device only makes
// the sound heard.
#pragma once

#include <cstdint>
#include <glm/vec3.hpp>
#include <memory>
#include <string>

#include "engine/audio/AudioClip.h"

namespace engine {

// How one voice sounds. Positions are in the game's frame (+Z forward, left-handed).
struct VoiceParams {
    float gain = 1;
    float pitch = 1;
    bool loop = false;
    bool spatial = false;  // false: plays at the listener, unattenuated
    glm::vec3 position{0.f};
    float minDistance = 1;
    float maxDistance = 500;
};

class AudioDevice {
  public:
    using Voice = uint32_t;  // 0 is no voice
    virtual ~AudioDevice() = default;
    virtual std::string name() const = 0;
    // Starts a clip `offset` seconds in; 0 when the device cannot play it.
    virtual Voice Start(const std::shared_ptr<const AudioClip>& clip, const VoiceParams& p,
                        float offset) = 0;
    virtual void Update(Voice v, const VoiceParams& p) = 0;
    virtual void SetPaused(Voice v, bool paused) = 0;
    virtual void Stop(Voice v) = 0;
    virtual void SetListener(glm::vec3 position, glm::vec3 forward, glm::vec3 up) = 0;
    virtual size_t voiceCount() const = 0;
    // Once a frame: frees what clips that are gone left on the device.
    virtual void Collect() {}
};

// The device that plays nothing: a run without sound.
class SilentDevice : public AudioDevice {
  public:
    std::string name() const override { return "silent"; }
    Voice Start(const std::shared_ptr<const AudioClip>&, const VoiceParams&, float) override {
        return 0;
    }
    void Update(Voice, const VoiceParams&) override {}
    void SetPaused(Voice, bool) override {}
    void Stop(Voice) override {}
    void SetListener(glm::vec3, glm::vec3, glm::vec3) override {}
    size_t voiceCount() const override { return 0; }
};

// Opens an OpenAL Soft device by name ("" for the system's default); null with the reason
// when there is none.
std::unique_ptr<AudioDevice> OpenOpenAlDevice(const std::string& deviceName, std::string* error);

// Makes OpenAL Soft use its "No Output" backend, for runs without a sound card: it must be
// called before the first device opens in the process. Tests and the --headless run use it.
void SelectNullAudioDriver();

}  // namespace engine
