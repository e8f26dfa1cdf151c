// A short sound held in memory as 16-bit samples: shot, groan, footstep, music loop. Read
// from WAV (PCM, 8 or 16 bit, mono or stereo) or Ogg Vorbis files, once per world through the
// AudioSystem's cache; scenes name them as {"asset": "sounds/shot.wav"}.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Fields.h"

namespace engine {

struct AudioClip {
    std::string name;
    int sampleRate = 0;
    int channels = 0;
    std::vector<int16_t> samples;  // interleaved by channel

    size_t frames() const { return channels > 0 ? samples.size() / size_t(channels) : 0; }
    float length() const { return sampleRate > 0 ? float(frames()) / float(sampleRate) : 0; }
};

// Decoders of whole files in memory; false with the reason when the data is not a sound
// they read.
bool DecodeWav(std::span<const uint8_t> bytes, AudioClip* out, std::string* error);
bool DecodeOggVorbis(std::span<const uint8_t> bytes, AudioClip* out, std::string* error);
// Reads a WAV or Ogg Vorbis file, told apart by its first bytes; the name is the file's stem.
bool LoadAudioClip(const std::string& path, AudioClip* out, std::string* error);

// A scene's handle to a sound; empty when the field is null.
class AudioClipRef {
  public:
    AudioClipRef() = default;
    explicit AudioClipRef(std::shared_ptr<const AudioClip> clip) : clip_(std::move(clip)) {}
    explicit operator bool() const { return bool(clip_); }
    const AudioClip* get() const { return clip_.get(); }
    const AudioClip* operator->() const { return clip_.get(); }
    const std::shared_ptr<const AudioClip>& shared() const { return clip_; }
    bool operator==(const AudioClipRef& o) const { return clip_ == o.clip_; }

  private:
    std::shared_ptr<const AudioClip> clip_;
};

template <>
struct FieldTraits<AudioClipRef> {
    static const char* Kind() { return "an audio clip {\"asset\": path}"; }
    static void Read(const nlohmann::json& j, AudioClipRef& f, FieldReader& r);
};

}  // namespace engine
