/*
 * Keeps the clocks of a source's clip and one-shots and makes the device follow them. Play and
 * PlayOneShot only note what should sound; the voice starts in the next Advance, which also ends
 * sounds by their clocks and never asks the device whether one has finished. Stop, Pause and
 * UnPause act at once on voices that exist. OnEnable enters the source in the AudioSystem's list
 * and OnDisable silences it and takes it out.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Transform.h"

namespace engine {

void AudioSource::Describe(Type<AudioSource>& t) {
    t.field("clip", &AudioSource::clip);
    t.field("volume", &AudioSource::volume);
    t.field("pitch", &AudioSource::pitch);
    t.field("loop", &AudioSource::loop);
    t.field("playOnAwake", &AudioSource::playOnAwake);
    t.field("spatialBlend", &AudioSource::spatialBlend);
    t.field("maxDistance", &AudioSource::maxDistance, Limit{0, 1e6});
    t.field("minDistance", &AudioSource::minDistance, Limit{0, 1e6});
    t.field("mute", &AudioSource::mute);
    t.method("Play", &AudioSource::Play);
    t.method("Stop", &AudioSource::Stop);
    t.method("Pause", &AudioSource::Pause);
    t.method("UnPause", &AudioSource::UnPause);
}

// Looks without creating: neither the system nor a device comes into being just to stop or pause
// something. Null means there is no voice to reach.
AudioDevice* AudioSource::Device() const {
    auto* s = world().FindService<AudioSystem>();
    return s ? s->openedDevice() : nullptr;
}

void AudioSource::Silence(Voice& v) {
    if (!v.device) return;
    if (AudioDevice* d = Device()) d->Stop(v.device);
    v.device = 0;
}

bool AudioSource::CanPlay() {
    if (isActiveAndEnabled()) return true;
    // A switched-off source would never move on, and would read as playing for ever.
    if (!warnedOff_)
        Log("audio: \"" + gameObject().path() + "\": a switched-off source does not play");
    // Nothing resets this, so a source logs the refusal once however often it is asked to play.
    warnedOff_ = true;
    return false;
}

void AudioSource::Play() {
    if (!clip || !CanPlay()) return;
    main_.clip = clip.shared();
    main_.time = 0;
    main_.fresh = true;
    playing_ = true;
    paused_ = false;
    seek_ = true;  // a voice that sounds already starts over
}

void AudioSource::Stop() {
    Silence(main_);
    main_.time = 0;
    playing_ = false;
    paused_ = false;
    // Dropping a Voice does not stop its sound on the device, so each one is silenced before the
    // list is cleared.
    for (Voice& v : oneShots_) Silence(v);
    oneShots_.clear();
}

void AudioSource::Pause() {
    if (paused_) return;
    paused_ = true;
    if (AudioDevice* d = Device()) {
        if (main_.device) d->SetPaused(main_.device, true);
        for (Voice& v : oneShots_)
            if (v.device) d->SetPaused(v.device, true);
    }
}

void AudioSource::UnPause() {
    if (!paused_) return;
    paused_ = false;
    if (AudioDevice* d = Device()) {
        if (main_.device) d->SetPaused(main_.device, false);
        for (Voice& v : oneShots_)
            if (v.device) d->SetPaused(v.device, false);
    }
}

void AudioSource::PlayOneShot(const AudioClipRef& oneShot, float volumeScale) {
    if (!oneShot || !CanPlay()) return;
    Voice v;
    v.clip = oneShot.shared();
    v.volumeScale = volumeScale;
    oneShots_.push_back(std::move(v));
}

bool AudioSource::isPlaying() const {
    return !paused_ && (playing_ || !oneShots_.empty());
}

void AudioSource::SetTime(float seconds) {
    // While playing, the limit comes from the clip that sounds, since the public field may already
    // name another. Without a clip the time becomes 0.
    const AudioClip* c = playing_ ? main_.clip.get() : clip.get();
    main_.time = std::clamp(seconds, 0.f, c ? c->length() : 0.f);
    seek_ = true;
}

void AudioSource::OnEnable() {
    // Room for the one-shots a busy source overlaps (footsteps under swings under cries), so
    // that playing them in a running level allocates nothing.
    oneShots_.reserve(kReservedOneShots);
    world().Service<AudioSystem>().Add(*this);
    if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() {
    Stop();
    if (auto* s = world().FindService<AudioSystem>()) s->Remove(*this);
}

void AudioSource::OnDestroy() {
    // Harmless after an earlier OnDisable: voices with handle 0 are skipped and removing an absent
    // source does nothing.
    OnDisable();
}

VoiceParams AudioSource::Params(float volumeScale, bool looping) const {
    VoiceParams p;
    // Muting sets the gain to 0 and leaves the voice running, so the sound is at the right place
    // when unmuted.
    p.gain = mute ? 0 : volume * volumeScale;
    p.pitch = pitch;
    p.loop = looping;
    p.spatial = spatialBlend >= 0.5f;
    p.position = transform().position();
    p.minDistance = minDistance;
    p.maxDistance = maxDistance;
    return p;
}

void AudioSource::Advance(float dt, AudioDevice& device) {
    // A negative pitch holds the clocks still; they never run backwards.
    const float rate = std::max(0.f, pitch);
    // Giving the source another clip while it plays silences it, as the old clip is gone.
    if (playing_ && main_.clip != clip.shared()) {
        Silence(main_);
        playing_ = false;
        main_.time = 0;
    }
    if (playing_ && !paused_) {
        if (!main_.fresh) main_.time += dt * rate;
        const float length = main_.clip->length();
        if (main_.time >= length) {
            // A 2 s loop at 1.9 s with a step of 0.2 s reaches 2.1 s and wraps to about 0.1 s; the
            // device loops its own voice, so none is restarted. A clip of length 0 ends instead,
            // as fmod by zero gives no number.
            if (loop && length > 0) {
                main_.time = std::fmod(main_.time, length);
            } else {
                Silence(main_);
                playing_ = false;
                main_.time = 0;
            }
        }
    }
    if (playing_) {
        const VoiceParams p = Params(1, loop);
        // A handle still 0 after Start means the device could not play the clip, so the next frame
        // tries again from the current time. A seek replaces the voice, and one made while paused
        // is paused again straight away.
        if (!main_.device || seek_) {
            Silence(main_);
            main_.device = device.Start(main_.clip, p, main_.time);
            if (paused_ && main_.device) device.SetPaused(main_.device, true);
        } else {
            device.Update(main_.device, p);
        }
        main_.fresh = false;
        seek_ = false;
    }

    for (Voice& v : oneShots_) {
        // One-shots added during a pause also wait here, still fresh, with no voice started.
        if (paused_) continue;
        if (!v.fresh) v.time += dt * rate;
        if (v.time >= v.clip->length()) {
            Silence(v);
            v.clip.reset();  // marks it done
            continue;
        }
        const VoiceParams p = Params(v.volumeScale, false);
        if (!v.device)
            v.device = device.Start(v.clip, p, v.time);
        else
            device.Update(v.device, p);
        v.fresh = false;
    }
    std::erase_if(oneShots_, [](const Voice& v) { return !v.clip; });
}

void AudioListener::OnEnable() {
    world().Service<AudioSystem>().Add(*this);
}

void AudioListener::OnDisable() {
    if (auto* s = world().FindService<AudioSystem>()) s->Remove(*this);
}

}  // namespace engine
