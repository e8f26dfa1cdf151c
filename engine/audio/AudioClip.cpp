#include "engine/audio/AudioClip.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Files.h"
#include "engine/core/World.h"

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

namespace engine {

namespace {

constexpr size_t kMaxSoundFileBytes = 64u << 20;  // the music is 264 KB

uint32_t U32(const uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
}
uint16_t U16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}

bool Fail(std::string* error, std::string what) {
    if (error) *error = std::move(what);
    return false;
}

}  // namespace

bool DecodeWav(std::span<const uint8_t> bytes, AudioClip* out, std::string* error) {
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return Fail(error, "not a RIFF WAVE file");
    int channels = 0, rate = 0, bits = 0;
    bool haveFormat = false;
    const uint8_t* data = nullptr;
    size_t dataSize = 0;
    // Chunks follow one another, each padded to an even size; unknown ones are skipped.
    size_t at = 12;
    while (at + 8 <= bytes.size()) {
        const uint8_t* chunk = bytes.data() + at;
        const size_t size = U32(chunk + 4);
        const size_t avail = bytes.size() - (at + 8);
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (size < 16 || avail < 16) return Fail(error, "WAV format chunk is too short");
            uint16_t tag = U16(chunk + 8);
            if (tag == 0xFFFE && size >= 40 && avail >= 40) tag = U16(chunk + 8 + 24);
            if (tag != 1) return Fail(error, "WAV is not PCM (format " + std::to_string(tag) + ")");
            channels = U16(chunk + 10);
            rate = int(U32(chunk + 12));
            bits = U16(chunk + 22);
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            data = chunk + 8;
            // Writers that stream leave the size open; take what the file holds.
            dataSize = std::min(size, avail);
            break;
        }
        if (size > avail) break;
        at += 8 + size + (size & 1);
    }
    if (!haveFormat) return Fail(error, "WAV has no format chunk");
    if (!data) return Fail(error, "WAV has no data chunk");
    if (channels != 1 && channels != 2)
        return Fail(error, "WAV has " + std::to_string(channels) + " channels (1 or 2 are read)");
    if (bits != 8 && bits != 16)
        return Fail(error, "WAV has " + std::to_string(bits) + "-bit samples (8 or 16 are read)");
    if (rate <= 0 || rate > 384000) return Fail(error, "WAV has a bad sample rate");
    const size_t frameBytes = size_t(channels) * size_t(bits / 8);
    const size_t count = dataSize / frameBytes * size_t(channels);
    AudioClip clip;
    clip.sampleRate = rate;
    clip.channels = channels;
    clip.samples.resize(count);
    for (size_t i = 0; i < count; ++i)
        clip.samples[i] =
            bits == 8 ? int16_t((int(data[i]) - 128) * 256) : int16_t(U16(data + 2 * i));
    clip.name = out->name;
    *out = std::move(clip);
    return true;
}

bool DecodeOggVorbis(std::span<const uint8_t> bytes, AudioClip* out, std::string* error) {
    if (bytes.size() < 4 || std::memcmp(bytes.data(), "OggS", 4) != 0)
        return Fail(error, "not an Ogg file");
    if (bytes.size() > size_t(INT32_MAX)) return Fail(error, "Ogg file is too large");
    int channels = 0, rate = 0;
    short* decoded = nullptr;
    int frames =
        stb_vorbis_decode_memory(bytes.data(), int(bytes.size()), &channels, &rate, &decoded);
    if (frames < 0 || !decoded) {
        std::free(decoded);
        return Fail(error, "Ogg file is not a readable Vorbis stream");
    }
    AudioClip clip;
    clip.name = out->name;
    clip.sampleRate = rate;
    clip.channels = channels;
    clip.samples.assign(decoded, decoded + size_t(frames) * size_t(channels));
    std::free(decoded);
    if (channels != 1 && channels != 2)
        return Fail(error, "Ogg has " + std::to_string(channels) + " channels (1 or 2 are read)");
    *out = std::move(clip);
    return true;
}

bool LoadAudioClip(const std::string& path, AudioClip* out, std::string* error) {
    std::string text, why;
    if (ReadRegularFile(path, kMaxSoundFileBytes, &text, &why) != FileRead::Ok)
        return Fail(error, path + ": " + why);
    std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    AudioClip clip;
    clip.name = std::filesystem::path(path).stem().string();
    bool ok = bytes.size() >= 4 && std::memcmp(bytes.data(), "OggS", 4) == 0
                  ? DecodeOggVorbis(bytes, &clip, &why)
                  : DecodeWav(bytes, &clip, &why);
    if (!ok) return Fail(error, path + ": " + why);
    *out = std::move(clip);
    return true;
}

void FieldTraits<AudioClipRef>::Read(const nlohmann::json& j, AudioClipRef& f, FieldReader& r) {
    std::string full;
    if (!ReadAssetPath(j, &full, r)) return;
    if (full.empty()) {
        f = AudioClipRef();
        return;
    }
    std::string error;
    if (World* w = r.world()) {
        auto clip = w->Service<AudioSystem>().LoadClip(full, &error);
        if (!clip) r.Fault(error);
        f = AudioClipRef(std::move(clip));
        return;
    }
    // Check mode: decode it to report a broken file, keep nothing.
    error = r.CheckAsset(full, [&full] {
        AudioClip probe;
        std::string why;
        return LoadAudioClip(full, &probe, &why) ? std::string() : why;
    });
    if (!error.empty()) r.Fault(error);
}

}  // namespace engine
