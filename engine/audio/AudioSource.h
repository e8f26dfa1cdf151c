// A sound emitter on a scene object: its own clip (played, restarted, paused, stopped, looped)
// and any number of one-shots laid over it. What plays and how far it has got is kept here and
// advanced with the frame time by the AudioSystem, so `isPlaying` and `time` read the same
// with a sound card, with OpenAL's null output, or with no device at all.
//
// AudioListener marks the ears of the scene, normally on the active camera; without one the
// object tagged "MainCamera" hears.
#pragma once

#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioDevice.h"
#include "engine/core/Component.h"
#include "engine/core/Registry.h"

namespace engine {

class AudioSystem;

class AudioSource : public Component {
  public:
    static void Describe(Type<AudioSource>& t);

    AudioClipRef clip;
    float volume = 1;
    float pitch = 1;  // also the speed at which the clip's time runs
    bool loop = false;
    bool playOnAwake = true;  // play the clip whenever the source is switched on
    float spatialBlend = 0;   // 0 plays flat at the listener; from 0.5 up it sounds in 3D
    float maxDistance = 500;  // beyond it the sound fades no further
    float minDistance = 1;    // within it the sound is at full volume
    bool mute = false;

    // Plays the clip from its start (restarting it if it plays); one-shots go on. A source
    // that is switched off (disabled, or its object inactive) plays nothing.
    void Play();
    // Stops the clip and every one-shot, and rewinds.
    void Stop();
    void Pause();
    void UnPause();
    // Plays a clip once over whatever sounds, at volume × volumeScale; the source's own clip
    // is left alone.
    void PlayOneShot(const AudioClipRef& oneShot, float volumeScale = 1);
    // The clip or any one-shot still sounding (a paused source is not playing).
    bool isPlaying() const;
    // Seconds into the source's own clip.
    float time() const { return main_.time; }
    void SetTime(float seconds);
    size_t oneShotCount() const { return oneShots_.size(); }

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // Called by the AudioSystem once a frame: moves the clocks on, then brings the device's
    // voices in line.
    void Advance(float dt, AudioDevice& device);

  private:
    static constexpr size_t kReservedOneShots = 8;
    struct Voice {
        std::shared_ptr<const AudioClip> clip;
        float time = 0;
        float volumeScale = 1;
        bool fresh = true;  // started this frame: its clock starts with the next
        AudioDevice::Voice device = 0;
    };
    VoiceParams Params(float volumeScale, bool looping) const;
    void Silence(Voice& v);
    AudioDevice* Device() const;
    bool CanPlay();

    Voice main_;
    bool playing_ = false;
    bool paused_ = false;
    bool seek_ = false;
    bool warnedOff_ = false;
    std::vector<Voice> oneShots_;
};

class AudioListener : public Component {
  public:
    static void Describe(Type<AudioListener>&) {}
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override { OnDisable(); }
};

}  // namespace engine
