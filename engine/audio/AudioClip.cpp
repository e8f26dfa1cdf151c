/*
 * Turns WAV and Ogg Vorbis bytes into interleaved 16-bit samples and fills scene sound handles
 * with them. LoadAudioClip reads the file, names the clip and picks a decoder by the leading
 * bytes; the decoders carry that name over, so it must be set before they run. Each decoder builds
 * a local clip and moves it to the caller's as its last step, so a failure leaves the output
 * untouched. A scene field takes its clip from the world's AudioSystem or, when there is no world,
 * decodes the file only to report a fault.
 */
#include "engine/audio/AudioClip.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Files.h"
#include "engine/core/World.h"

#include <vorbis/vorbisfile.h>

namespace engine {

namespace {

constexpr size_t kMaxSoundFileBytes = 64u << 20;  // the music is 264 KB

// At most ten minutes of stereo at 48 kHz.
constexpr size_t kMaxDecodedSamples = size_t(48000) * 2 * 600;

// An Ogg file held in memory, read through vorbisfile's callbacks.
struct OggMemory {
    std::span<const uint8_t> bytes;
    size_t at;
};

// Hands out whole items, as fread does: with 10 bytes left, size 4 and count 5 it copies 2 items
// and moves on by 8 bytes. A zero size returns early because it would divide by zero.
size_t OggRead(void* to, size_t size, size_t count, void* source) {
    auto* m = static_cast<OggMemory*>(source);
    if (size == 0) return 0;
    const size_t items = std::min(count, (m->bytes.size() - m->at) / size);
    std::memcpy(to, m->bytes.data() + m->at, items * size);
    m->at += items * size;
    return items;
}

int OggSeek(void* source, ogg_int64_t offset, int whence) {
    auto* m = static_cast<OggMemory*>(source);
    const int64_t base = whence == SEEK_SET   ? 0
                         : whence == SEEK_CUR ? int64_t(m->at)
                         : whence == SEEK_END ? int64_t(m->bytes.size())
                                              : -1;
    // Compares the offset with the room on either side of base instead of adding first, so a huge
    // offset cannot overflow. In 100 bytes at position 40, SEEK_CUR with 70 fails because only 60
    // remain, and the position stays put. An unknown whence fails through base -1.
    if (base < 0 || offset < -base || offset > int64_t(m->bytes.size()) - base) return -1;
    m->at = size_t(base + offset);
    return 0;
}

long OggTell(void* source) {
    return long(static_cast<OggMemory*>(source)->at);
}

// Little-endian, built byte by byte so that alignment and host byte order do not matter: 44 AC 00
// 00 reads as 44100. The top byte is widened first because shifting it as an int could reach the
// sign bit.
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
            // An extensible format chunk keeps its real format tag in the first two bytes of the
            // sub-format field, 24 bytes into the chunk's body.
            if (tag == 0xFFFE && size >= 40 && avail >= 40) tag = U16(chunk + 8 + 24);
            if (tag != 1) return Fail(error, "WAV is not PCM (format " + std::to_string(tag) + ")");
            channels = U16(chunk + 10);
            // A value too large for int turns negative here, and the range check after the loop
            // refuses it.
            rate = int(U32(chunk + 12));
            bits = U16(chunk + 22);
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            data = chunk + 8;
            // Writers that stream leave the size open; take what the file holds.
            dataSize = std::min(size, avail);
            // The walk ends at the first data chunk, so the format chunk has to come before it.
            break;
        }
        if (size > avail) break;
        // A chunk of 5 bytes advances 8 + 5 + 1 = 14. Since size is at most avail here, only the
        // pad byte can step past the end, and the loop condition catches that.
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
    // Dividing first drops a partial last frame: 10 bytes of 16-bit stereo hold 2 whole frames, so
    // 4 samples.
    const size_t count = dataSize / frameBytes * size_t(channels);
    AudioClip clip;
    clip.sampleRate = rate;
    clip.channels = channels;
    clip.samples.resize(count);
    // 8-bit WAV samples are unsigned around 128: 0 becomes -32768, 128 becomes 0 and 255 becomes
    // 32512.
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
    OggMemory memory{bytes, 0};
    // The close callback is null because the source is a local view of the caller's bytes, with
    // nothing to release.
    const ov_callbacks callbacks{OggRead, OggSeek, nullptr, OggTell};
    OggVorbis_File file;
    if (ov_open_callbacks(&memory, &file, nullptr, 0, callbacks) < 0)
        return Fail(error, "Ogg file is not a readable Vorbis stream");
    // Set up only once the open has succeeded; from here every return clears the decoder state.
    struct Closer {
        OggVorbis_File& f;
        ~Closer() { ov_clear(&f); }
    } closer{file};
    const vorbis_info* info = ov_info(&file, -1);
    if (!info) return Fail(error, "Ogg file is not a readable Vorbis stream");
    const int channels = info->channels;
    const long rate = info->rate;
    if (channels != 1 && channels != 2)
        return Fail(error, "Ogg has " + std::to_string(channels) + " channels (1 or 2 are read)");
    if (rate <= 0 || rate > 384000) return Fail(error, "Ogg has a bad sample rate");
    AudioClip clip;
    clip.name = out->name;
    clip.sampleRate = int(rate);
    clip.channels = channels;
    char buffer[8192];
    int section = 0;
    while (true) {
        const long got = ov_read(&file, buffer, sizeof buffer, 0 /* little-endian */, 2, 1, &section);
        if (got == 0) break;
        if (got == OV_HOLE) continue;  // a gap in the stream: play on after it
        if (got < 0) return Fail(error, "Ogg file is damaged inside its Vorbis stream");
        const vorbis_info* now = ov_info(&file, section);
        // Chained Ogg streams may differ in format, but a clip has one rate and channel count for
        // all its samples.
        if (!now || now->channels != channels || now->rate != rate)
            return Fail(error, "Ogg file changes its format partway");
        const size_t samples = size_t(got) / 2;
        // Checked before the resize, so the limit also bounds the memory that a small, highly
        // compressed file can claim.
        if (clip.samples.size() + samples > kMaxDecodedSamples)
            return Fail(error, "Ogg file decodes to more than 10 minutes of sound");
        const size_t at = clip.samples.size();
        clip.samples.resize(at + samples);
        std::memcpy(clip.samples.data() + at, buffer, samples * 2);
    }
    // A clip keeps whole frames.
    clip.samples.resize(clip.samples.size() / size_t(channels) * size_t(channels));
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
        // After a fault the field still gets assigned, and ends up as an empty handle.
        if (!clip) r.Fault(error);
        f = AudioClipRef(std::move(clip));
        return;
    }
    // Check mode: decode it to report a broken file, keep nothing.
    error = r.CheckAsset(full, [&full] {
        // The probe is discarded; an empty string means the file decoded.
        AudioClip probe;
        std::string why;
        return LoadAudioClip(full, &probe, &why) ? std::string() : why;
    });
    if (!error.empty()) r.Fault(error);
}

}  // namespace engine
