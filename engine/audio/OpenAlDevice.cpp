// The OpenAL Soft device: one AL buffer per clip, uploaded on its first play, and one AL
// source per sounding voice. Every world may open its own device, so each call first makes
// this device's context current.
#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <cstdlib>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/audio/AudioDevice.h"

namespace engine {

namespace {

// OpenAL's frame is right-handed; the game's is left-handed with +Z forward.
void ToAl(glm::vec3 v, ALfloat* out) {
    // Flipping z turns one frame into the other: (1, 2, 3) becomes (1, 2, -3). Positions and
    // directions must all pass through here, or left and right would no longer agree.
    out[0] = v.x;
    out[1] = v.y;
    out[2] = -v.z;
}

// Owns the AL device and context it is given. Callers hold voice numbers, not AL source names; a
// number that is 0 or already stopped is not found, and the call does nothing.
class OpenAlDevice : public AudioDevice {
  public:
    OpenAlDevice(ALCdevice* device, ALCcontext* context, std::string name)
        : device_(device), context_(context), name_(std::move(name)) {
        // The distance model belongs to the context, so the context has to be current before it is
        // set.
        Current();
        alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
        sources_.reserve(kVoicesReserved);
    }

    ~OpenAlDevice() override {
        Current();
        // Sources go before buffers, because AL refuses to delete a buffer that a source still
        // uses. The context follows, and the device closes last.
        for (auto& [id, source] : sources_) {
            alSourceStop(source);
            alDeleteSources(1, &source);
        }
        for (auto& [clip, buffer] : buffers_) alDeleteBuffers(1, &buffer.id);
        // A context must not be current when it is destroyed.
        if (alcGetCurrentContext() == context_) alcMakeContextCurrent(nullptr);
        alcDestroyContext(context_);
        alcCloseDevice(device_);
    }

    std::string name() const override { return name_; }

    Voice Start(const std::shared_ptr<const AudioClip>& clip, const VoiceParams& p,
                float offset) override {
        Current();
        ALuint buffer = BufferOf(clip);
        if (!buffer) return 0;
        ALuint source = 0;
        // Clears any earlier error, so that the check below speaks only for alGenSources.
        alGetError();
        alGenSources(1, &source);
        if (alGetError() != AL_NO_ERROR) return 0;  // out of sources: this voice stays silent
        alSourcei(source, AL_BUFFER, ALint(buffer));
        // AL caps a source's gain at 1 by default; this lets volumes above 1 be heard, up to 4.
        alSourcef(source, AL_MAX_GAIN, 4.f);
        // Set before the source plays, so that the first samples already have the right gain and
        // place.
        Apply(source, p);
        if (offset > 0) alSourcef(source, AL_SEC_OFFSET, offset);
        alSourcePlay(source);
        Voice v = next_++;
        // The counter may wrap around, and 0 is kept to mean no voice.
        if (next_ == 0) next_ = 1;
        sources_.push_back({v, source});
        return v;
    }

    void Update(Voice v, const VoiceParams& p) override {
        if (auto it = Find(v); it != sources_.end()) {
            Current();
            Apply(it->second, p);
        }
    }

    void SetPaused(Voice v, bool paused) override {
        if (auto it = Find(v); it != sources_.end()) {
            Current();
            if (paused)
                alSourcePause(it->second);
            else
                alSourcePlay(it->second);
        }
    }

    void Stop(Voice v) override {
        auto it = Find(v);
        if (it == sources_.end()) return;
        Current();
        alSourceStop(it->second);
        alDeleteSources(1, &it->second);
        *it = sources_.back();  // the order of the voices does not matter
        sources_.pop_back();
    }

    void SetListener(glm::vec3 position, glm::vec3 forward, glm::vec3 up) override {
        Current();
        ALfloat pos[3], orientation[6];
        ToAl(position, pos);
        ToAl(forward, orientation);
        ToAl(up, orientation + 3);
        alListenerfv(AL_POSITION, pos);
        alListenerfv(AL_ORIENTATION, orientation);
    }

    size_t voiceCount() const override { return sources_.size(); }

    void Collect() override {
        Current();
        for (auto it = buffers_.begin(); it != buffers_.end();) {
            // The voices of a clip must be stopped by the time it is found gone here, or AL would
            // keep the buffer while its entry is dropped.
            if (it->second.clip.expired()) {
                alDeleteBuffers(1, &it->second.id);
                it = buffers_.erase(it);
            } else {
                ++it;
            }
        }
    }

  private:
    struct Buffer {
        // Weak, so that the device never keeps a clip in memory. It also shows when the address
        // used as the key no longer belongs to the same clip.
        std::weak_ptr<const AudioClip> clip;
        ALuint id = 0;
    };

    void Current() {
        if (alcGetCurrentContext() != context_) alcMakeContextCurrent(context_);
    }

    ALuint BufferOf(const std::shared_ptr<const AudioClip>& clip) {
        auto it = buffers_.find(clip.get());
        if (it != buffers_.end()) {
            if (!it->second.clip.expired()) return it->second.id;
            // A new clip at the address of one that is gone.
            alDeleteBuffers(1, &it->second.id);
            buffers_.erase(it);
        }
        // Only mono and stereo have a format below; anything else, or an empty clip, gets no
        // buffer and Start returns 0.
        if (clip->samples.empty() || (clip->channels != 1 && clip->channels != 2)) return 0;
        ALuint id = 0;
        alGetError();
        alGenBuffers(1, &id);
        // AL copies the samples and wants their size in bytes: 1000 stereo frames are 2000
        // samples, or 4000 bytes. The error check after it covers both the creation and the
        // upload.
        alBufferData(id, clip->channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16,
                     clip->samples.data(), ALsizei(clip->samples.size() * sizeof(int16_t)),
                     clip->sampleRate);
        if (alGetError() != AL_NO_ERROR) {
            alDeleteBuffers(1, &id);
            return 0;
        }
        buffers_.emplace(clip.get(), Buffer{clip, id});
        return id;
    }

    static void Apply(ALuint source, const VoiceParams& p) {
        alSourcef(source, AL_GAIN, std::max(0.f, p.gain));
        // AL rejects a pitch of zero or less, so 0 is sent as 0.01.
        alSourcef(source, AL_PITCH, std::clamp(p.pitch, 0.01f, 4.f));
        alSourcei(source, AL_LOOPING, p.loop ? AL_TRUE : AL_FALSE);
        // A flat sound sits at the origin relative to the listener, with a rolloff of 0, so it
        // follows the ears and does not fade.
        alSourcei(source, AL_SOURCE_RELATIVE, p.spatial ? AL_FALSE : AL_TRUE);
        ALfloat pos[3] = {0, 0, 0};
        if (p.spatial) ToAl(p.position, pos);
        alSourcefv(source, AL_POSITION, pos);
        // With the inverse clamped model and a rolloff of 1, a minDistance of 1 gives a quarter of
        // the gain at distance 4. The maximum is kept from falling below minDistance.
        alSourcef(source, AL_REFERENCE_DISTANCE, std::max(0.01f, p.minDistance));
        alSourcef(source, AL_MAX_DISTANCE, std::max(p.minDistance, p.maxDistance));
        alSourcef(source, AL_ROLLOFF_FACTOR, p.spatial ? 1.f : 0.f);
    }

    ALCdevice* device_;
    ALCcontext* context_;
    std::string name_;
    std::unordered_map<const AudioClip*, Buffer> buffers_;
    // The playing voices and their sources: a few dozen at most, so a list that keeps its room
    // (starting a sound allocates nothing) and a scan to find one.
    static constexpr size_t kVoicesReserved = 64;
    std::vector<std::pair<Voice, ALuint>> sources_;
    Voice next_ = 1;

    std::vector<std::pair<Voice, ALuint>>::iterator Find(Voice v) {
        return std::find_if(sources_.begin(), sources_.end(),
                            [v](const auto& s) { return s.first == v; });
    }
};

}  // namespace

// The device is closed here if no context can be made; otherwise both pass to the OpenAlDevice,
// whose destructor releases them.
std::unique_ptr<AudioDevice> OpenOpenAlDevice(const std::string& deviceName, std::string* error) {
    ALCdevice* device = alcOpenDevice(deviceName.empty() ? nullptr : deviceName.c_str());
    if (!device) {
        if (error) *error = "no sound device";
        return nullptr;
    }
    ALCcontext* context = alcCreateContext(device, nullptr);
    if (!context) {
        alcCloseDevice(device);
        if (error) *error = "the sound device gave no context";
        return nullptr;
    }
    const ALCchar* name = alcGetString(device, ALC_DEVICE_SPECIFIER);
    return std::make_unique<OpenAlDevice>(device, context, name ? name : "OpenAL");
}

void SelectNullAudioDriver() {
    // The last argument replaces a value already set in the environment.
    setenv("ALSOFT_DRIVERS", "null", 1);
}

}  // namespace engine
