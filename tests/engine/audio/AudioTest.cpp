// Audio: WAV and Ogg Vorbis decoding, the engine-side clock of sources and one-shots, the
// voices handed to an OpenAL device (its null output), and the silent fallback.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/World.h"

using namespace engine;
using ::testing::HasSubstr;

namespace {

// Feeds byte buffers and fixture files through the decoders and compares samples, rates and error
// texts, then steps small worlds frame by frame and asks their sources, devices and listener for
// their state. Game time moves only through Tick and RunFrames with this fixed step, so the
// expected clock values come from counting frames. The first frame after Play still reads time 0,
// so n frames give n - 1 steps: 11 frames make 0.2 s. One test instead runs a second program and
// judges the sound file it leaves behind.
constexpr float kFrame = 0.02f;

// ---- files written here -------------------------------------------------------------------

void Put16(std::vector<uint8_t>& b, uint16_t v) {
    // RIFF stores numbers low byte first, whatever the host does: the rate 8000 is 0x1F40, so
    // Put32 writes 40 1F 00 00.
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
    Put16(b, uint16_t(v));
    Put16(b, uint16_t(v >> 16));
}
void PutTag(std::vector<uint8_t>& b, const char* tag) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(tag[i]));
}

// The defaults make a 16-bit mono PCM file at 8000 Hz with no samples, so a case names just the
// fields it changes. Designated initializers must follow declaration order, so moving a field here
// breaks the cases that set several.
struct WavSpec {
    uint16_t format = 1;
    uint16_t channels = 1;
    uint32_t rate = 8000;
    uint16_t bits = 16;
    std::vector<uint8_t> data{};
    bool oddChunkFirst = false;    // a chunk of odd size, with its pad byte, before the format
    uint32_t claimedDataSize = 0;  // 0: the real size
};

// Lays out the RIFF header (12 bytes), the format chunk (8 + 16) and the data chunk in that order.
// Nothing is validated, so a spec can describe a file that the decoder must refuse.
std::vector<uint8_t> Wav(const WavSpec& s) {
    std::vector<uint8_t> b;
    PutTag(b, "RIFF");
    Put32(b, 0);  // patched below
    PutTag(b, "WAVE");
    // The chunk claims 3 bytes but takes up 4, since RIFF chunks start on even offsets. A reader
    // that skips just the claimed size lands on the pad byte and never finds the format chunk.
    if (s.oddChunkFirst) {
        PutTag(b, "LIST");
        Put32(b, 3);
        b.insert(b.end(), {'a', 'b', 'c', 0});
    }
    PutTag(b, "fmt ");
    Put32(b, 16);
    Put16(b, s.format);
    Put16(b, s.channels);
    Put32(b, s.rate);
    // Bytes per second, then bytes per frame: 16-bit stereo at 8000 Hz gives 32000 and 4.
    Put32(b, s.rate * s.channels * s.bits / 8);
    Put16(b, uint16_t(s.channels * s.bits / 8));
    Put16(b, s.bits);
    PutTag(b, "data");
    // A claimed size changes this field alone; the bytes that follow stay the real ones, which is
    // how a file comes to promise more than it holds.
    Put32(b, s.claimedDataSize ? s.claimedDataSize : uint32_t(s.data.size()));
    b.insert(b.end(), s.data.begin(), s.data.end());
    // The RIFF size leaves out its own tag and size field, hence the 8. It is known only once all
    // chunks are in, so it goes over the placeholder at bytes 4 to 7.
    uint32_t riff = uint32_t(b.size() - 8);
    for (int i = 0; i < 4; ++i) b[4 + i] = uint8_t(riff >> (8 * i));
    return b;
}

std::vector<uint8_t> Samples16(std::initializer_list<int16_t> v) {
    std::vector<uint8_t> b;
    // The cast keeps the two's complement bits, so -1 is stored as FF FF.
    for (int16_t s : v) Put16(b, uint16_t(s));
    return b;
}

// A file that cannot be opened gives an empty vector rather than an error, so callers must check
// the size themselves.
std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Sign changes of one channel: a pure tone of f Hz gives about 2·f·seconds.
int Crossings(const AudioClip& c, int channel) {
    int n = 0;
    for (size_t i = 1; i < c.frames(); ++i) {
        // Samples are interleaved, so neighbours in one channel lie c.channels apart.
        int16_t a = c.samples[(i - 1) * c.channels + channel],
                b = c.samples[i * c.channels + channel];
        // Zero counts as positive, so a wave that touches zero on its way down is counted once, at
        // the first negative sample.
        n += (a < 0) != (b < 0);
    }
    return n;
}

// Makes a mono sine of an exact length: 0.5 s at 8000 Hz is 4000 samples. The clock tests rely on
// the length; the pitch of the wave does not matter to them. Each call makes a separate clip, so
// comparing references tells two tones apart.
AudioClipRef Tone(float seconds, int rate = 8000) {
    auto c = std::make_shared<AudioClip>();
    c->name = "tone";
    c->sampleRate = rate;
    c->channels = 1;
    c->samples.resize(size_t(seconds * float(rate)));
    for (size_t i = 0; i < c->samples.size(); ++i)
        c->samples[i] = int16_t(8000 * std::sin(float(i) * 0.3f));
    return AudioClipRef(c);
}

// ---- decoding -----------------------------------------------------------------------------

TEST(AudioDecode, WavPcmOfEachLayoutReadsToTheSameSixteenBitSamples) {
    struct Case {
        const char* what;
        WavSpec spec;
        int channels;
        std::vector<int16_t> samples;
    };
    // 8-bit WAV samples are unsigned around 128, so 255 becomes (255 - 128) * 256 = 32512 and 0
    // becomes -32768. The oversized data chunk must be cut to the bytes present; its size is the
    // largest 32-bit value, so adding an offset to it in 32 bits would wrap. Three samples in
    // stereo hold one whole frame, and the lone third sample is dropped.
    std::vector<Case> cases = {
        {"16-bit mono", {.data = Samples16({0, 1000, -1000, 32767})}, 1, {0, 1000, -1000, 32767}},
        {"16-bit stereo", {.channels = 2, .data = Samples16({1, -1, 2, -2})}, 2, {1, -1, 2, -2}},
        {"8-bit mono", {.bits = 8, .data = {128, 255, 0}}, 1, {0, 127 * 256, -128 * 256}},
        {"a padded chunk first", {.data = Samples16({5, 6}), .oddChunkFirst = true}, 1, {5, 6}},
        {"a data size past the end",
         {.data = Samples16({7, 8, 9}), .claimedDataSize = 0xFFFFFFFF},
         1,
         {7, 8, 9}},
        {"half a frame at the end", {.channels = 2, .data = Samples16({1, 2, 3})}, 2, {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AudioClip clip;
        std::string error;
        ASSERT_TRUE(DecodeWav(Wav(c.spec), &clip, &error)) << error;
        EXPECT_EQ(clip.sampleRate, 8000);
        EXPECT_EQ(clip.channels, c.channels);
        EXPECT_EQ(clip.samples, c.samples);
    }
}

TEST(AudioDecode, WavThatIsNotPlainPcmIsRefusedWithTheReason) {
    struct Case {
        WavSpec spec;
        const char* error;
    };
    // Each spec breaks one thing, and the expected text names that thing, so a refusal for some
    // other reason fails the test.
    for (const Case& c : {Case{{.format = 3, .bits = 32}, "not PCM"}, Case{{.bits = 24}, "24-bit"},
                          Case{{.channels = 6}, "6 channels"}}) {
        SCOPED_TRACE(c.error);
        AudioClip clip;
        std::string error;
        EXPECT_FALSE(DecodeWav(Wav(c.spec), &clip, &error));
        EXPECT_THAT(error, HasSubstr(c.error));
    }
    std::vector<uint8_t> noData = Wav({});
    // 12 bytes of RIFF header plus 24 of format chunk make 36, so the cut falls just before the
    // data tag.
    noData.resize(36);  // the header and format chunk only
    std::string error;
    AudioClip clip;
    EXPECT_FALSE(DecodeWav(noData, &clip, &error));
    EXPECT_THAT(error, HasSubstr("no data chunk"));
    // Shorter than even the first tag: the decoder has to check the length before it reads the
    // header.
    EXPECT_FALSE(DecodeWav(std::vector<uint8_t>{'R', 'I', 'F'}, &clip, &error));
}

TEST(AudioDecode, OggVorbisKeepsRateChannelsLengthAndPitch) {
    struct Case {
        const char* file;
        int channels;
        // Expected sign changes per channel over a quarter second: 440 Hz gives 2 * 440 * 0.25 =
        // 220, and 880 Hz gives 440. The stereo channels differ so that swapped or mixed channels
        // show up.
        int crossings[2];
    };
    for (const Case& c :
         {Case{"tone-mono.ogg", 1, {220, 0}}, Case{"tone-stereo.ogg", 2, {220, 440}}}) {
        SCOPED_TRACE(c.file);
        AudioClip clip;
        std::string error;
        ASSERT_TRUE(
            LoadAudioClip(std::string(DEADGAZE_FIXTURES_DIR "/audio/") + c.file, &clip, &error))
            << error;
        // The clip is named after its file, without the folder and the four characters of ".ogg".
        EXPECT_EQ(clip.name, std::string(c.file).substr(0, std::string(c.file).size() - 4));
        EXPECT_EQ(clip.sampleRate, 22050);
        EXPECT_EQ(clip.channels, c.channels);
        EXPECT_NEAR(clip.length(), 0.25f, 0.002f);
        for (int ch = 0; ch < c.channels; ++ch)
            EXPECT_NEAR(Crossings(clip, ch), c.crossings[ch], 4);
    }
}

TEST(AudioDecode, CutOggIsAnErrorNotACrash) {
    std::vector<uint8_t> bytes = ReadFile(DEADGAZE_FIXTURES_DIR "/audio/tone-mono.ogg");
    // Without this check a missing fixture would read as empty, and the resize below would grow it
    // to 200 zero bytes. The decoder would then be refusing something other than a cut file.
    ASSERT_GT(bytes.size(), 200u);
    bytes.resize(200);  // inside the headers
    AudioClip clip;
    std::string error;
    EXPECT_FALSE(DecodeOggVorbis(bytes, &clip, &error));
    EXPECT_THAT(error, HasSubstr("Vorbis"));
}

// ---- playback state -----------------------------------------------------------------------

struct Scene {
    World world;
    // The device is put in place before any source exists, so these tests need no sound hardware.
    Scene() { world.Service<AudioSystem>().UseDevice(std::make_unique<SilentDevice>()); }
    AudioSource& Source(AudioClipRef clip = {}) {
        auto& s = world.CreateObject("Speaker").AddComponent<AudioSource>();
        // Play on awake is turned off so that a source starts only when the test calls Play, which
        // fixes the frame its clock starts from.
        s.playOnAwake = false;
        s.clip = std::move(clip);
        return s;
    }
};

TEST(AudioSourceClock, IsPlayingEndsWithTheClipByGameTime) {
    struct Case {
        const char* what;
        bool loop;
        float pitch;
        float endsAfter;  // 0: never
    };
    for (const Case& c : {Case{"once", false, 1, 0.5f}, Case{"double pitch", false, 2, 0.25f},
                          Case{"looping", true, 1, 0}}) {
        SCOPED_TRACE(c.what);
        Scene scene;
        AudioSource& s = scene.Source(Tone(0.5f));
        s.loop = c.loop;
        s.pitch = c.pitch;
        s.Play();
        // Runs to one frame short of the end, then two frames more to pass it. At double pitch
        // 0.23 / 0.02 = 11.5 rounds to 12 frames: 11 steps of 0.04 s reach 0.44 s of the clip, and
        // two more reach 0.52 s, past its 0.5 s. The loop runs 35 + 2 frames, so 36 steps make
        // 0.72 s, which wraps to 0.22 s.
        float stillOn = c.endsAfter ? c.endsAfter - kFrame : 0.7f;
        scene.world.RunFrames(int(std::lround(stillOn / kFrame)), kFrame);
        EXPECT_TRUE(s.isPlaying());
        scene.world.RunFrames(2, kFrame);
        EXPECT_EQ(s.isPlaying(), c.endsAfter == 0);
        if (c.loop)
            EXPECT_NEAR(s.time(), 0.22f, 1e-3);  // wrapped around
        else
            EXPECT_EQ(s.time(), 0.f);
    }
}

TEST(AudioSourceClock, AOneShotLeavesTheSourcesOwnClipAlone) {
    Scene scene;
    AudioClipRef music = Tone(1.f), shot = Tone(0.2f);
    AudioSource& s = scene.Source(music);
    s.Play();
    // Together with the 15 frames after the shot this makes 25 frames, or 24 steps: 0.48 s on the
    // music's clock.
    scene.world.RunFrames(10, kFrame);
    s.PlayOneShot(shot, 0.7f);
    EXPECT_TRUE(s.clip == music);
    EXPECT_EQ(s.oneShotCount(), 1u);
    scene.world.RunFrames(15, kFrame);  // 0.3 s: the shot is over, the music goes on
    EXPECT_TRUE(s.clip == music);
    EXPECT_EQ(s.oneShotCount(), 0u);
    EXPECT_TRUE(s.isPlaying());
    EXPECT_NEAR(s.time(), 0.48f, 1e-3);  // not restarted by the shot

    // A one-shot alone keeps a source playing until it ends; Stop silences everything.
    AudioSource& quiet = scene.Source();
    // This source has no clip of its own, so isPlaying can be true only because of the shot.
    quiet.PlayOneShot(shot);
    scene.world.RunFrames(5, kFrame);
    EXPECT_TRUE(quiet.isPlaying());
    s.PlayOneShot(shot);
    s.Stop();
    EXPECT_FALSE(s.isPlaying());
    EXPECT_EQ(s.oneShotCount(), 0u);
}

TEST(AudioSourceClock, PlayRestartsAndPauseHoldsTheTime) {
    Scene scene;
    AudioSource& s = scene.Source(Tone(1.f));
    s.Play();
    scene.world.RunFrames(11, kFrame);
    EXPECT_NEAR(s.time(), 0.2f, 1e-4);
    // Play on a source that is already playing starts over. The next frame reads exactly 0, as
    // after a first Play.
    s.Play();
    scene.world.RunFrames(1, kFrame);
    EXPECT_EQ(s.time(), 0.f);
    scene.world.RunFrames(5, kFrame);
    s.Pause();
    EXPECT_FALSE(s.isPlaying());
    scene.world.RunFrames(20, kFrame);
    EXPECT_NEAR(s.time(), 0.1f, 1e-4);
    // Unlike Play, UnPause loses no frame: five frames add the full 0.1 s to the held time.
    s.UnPause();
    scene.world.RunFrames(5, kFrame);
    EXPECT_NEAR(s.time(), 0.2f, 1e-4);
}

TEST(AudioSourceClock, APlayOnAwakeSourceSoundsOnlyWhileSwitchedOn) {
    Scene scene;
    GameObject& music = scene.world.CreateObject("Music");
    music.SetActive(false);
    auto& s = music.AddComponent<AudioSource>();
    s.clip = Tone(1.f);
    scene.world.RunFrames(3, kFrame);
    EXPECT_FALSE(s.isPlaying());
    music.SetActive(true);
    // No frame has run since SetActive, so switching on must start the source at once.
    EXPECT_TRUE(s.isPlaying());
    scene.world.RunFrames(3, kFrame);
    music.SetActive(false);
    EXPECT_FALSE(s.isPlaying());

    // Switched off, it plays nothing rather than read as playing for ever.
    s.Play();
    s.PlayOneShot(Tone(0.1f));
    scene.world.RunFrames(60, kFrame);
    EXPECT_FALSE(s.isPlaying());
    EXPECT_EQ(scene.world.log().Count("a switched-off source does not play"), 1u);
}

// ---- devices ------------------------------------------------------------------------------

TEST(AudioDevices, WithoutADeviceTheWorldLogsOnceAndKeepsTheSameState) {
    SelectNullAudioDriver();  // even the null output has no device of that name
    World world;
    // Opening fails, yet the world must stay usable: the source below keeps the same clock as with
    // a device, and the log holds one line in all, not one per frame or sound.
    EXPECT_FALSE(world.Service<AudioSystem>().OpenDevice("deadgaze: no such device"));
    auto& s = world.CreateObject("Speaker").AddComponent<AudioSource>();
    s.clip = Tone(0.3f);
    s.Play();
    s.PlayOneShot(Tone(0.1f));
    world.RunFrames(10, kFrame);
    EXPECT_TRUE(s.isPlaying());
    world.RunFrames(10, kFrame);
    EXPECT_FALSE(s.isPlaying());
    EXPECT_EQ(world.Service<AudioSystem>().device().name(), "silent");
    EXPECT_EQ(world.log().Count("the game runs silent"), 1u);
    EXPECT_EQ(world.log().lines().size(), 1u);
}

TEST(AudioDevices, TheOpenAlDeviceSoundsExactlyTheVoicesThatPlay) {
    SelectNullAudioDriver();  // no sound card here: OpenAL's "No Output" device
    World world;
    ASSERT_TRUE(world.Service<AudioSystem>().OpenDevice());
    AudioDevice& device = world.Service<AudioSystem>().device();
    auto& s = world.CreateObject("Speaker").AddComponent<AudioSource>();
    s.playOnAwake = false;
    s.clip = Tone(0.4f);
    s.spatialBlend = 1;
    s.Play();
    s.PlayOneShot(Tone(0.1f));
    world.Tick(kFrame);
    // Voices are counted after a Tick, not right after Play: the clip and its one-shot each hold
    // one.
    EXPECT_EQ(device.voiceCount(), 2u);
    world.RunFrames(10, kFrame);  // the one-shot is over
    EXPECT_EQ(device.voiceCount(), 1u);
    s.Play();  // a restart replaces the voice
    world.Tick(kFrame);
    EXPECT_EQ(device.voiceCount(), 1u);
    // 0.5 s of frames outlasts the restarted 0.4 s clip, so its voice must be given back without a
    // call to Stop.
    world.RunFrames(25, kFrame);
    EXPECT_EQ(device.voiceCount(), 0u);
    EXPECT_EQ(world.log().lines().size(), 0u);
}

TEST(AudioDevices, TheListenerIsTheAudioListenerElseTheMainCamera) {
    World world;
    world.Service<AudioSystem>().UseDevice(std::make_unique<SilentDevice>());
    GameObject& cam = world.CreateObject("Main Camera");
    cam.SetTag("MainCamera");
    cam.transform().SetPosition({1, 2, 3});
    world.CreateObject("Speaker").AddComponent<AudioSource>();
    world.Tick(kFrame);
    EXPECT_EQ(world.Service<AudioSystem>().listenerPosition(), glm::vec3(1, 2, 3));
    GameObject& head = world.CreateObject("Head");
    head.transform().SetPosition({4, 5, 6});
    // The camera keeps its tag and position, so this shows that a listener component outranks it
    // and is picked up on the next frame.
    head.AddComponent<AudioListener>();
    world.Tick(kFrame);
    EXPECT_EQ(world.Service<AudioSystem>().listenerPosition(), glm::vec3(4, 5, 6));
}

TEST(AudioDevices, APlacedSourceSoundsFromItsSideOfTheHead) {
    namespace fs = std::filesystem;
    // The process id keeps test runs going on at the same time out of each other's folder.
    fs::path dir = fs::temp_directory_path() / ("deadgaze-wave-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::path conf = dir / "alsoft.conf", wav = dir / "out.wav";
    // 16-bit output is what DecodeWav can read back, and stereo gives the two sides to compare.
    std::ofstream(conf) << "[general]\nchannels = stereo\nsample-type = int16\nhrtf = false\n"
                        << "[wave]\nfile = " << wav.string() << "\n";
    std::string command = std::string(WAVE_CAPTURE) + " '" + conf.string() + "'";
    // The helper exits with 2 or 3 when it cannot start, which makes this non-zero. It ends before
    // the file is read, so the recording is finished by then.
    ASSERT_EQ(std::system(command.c_str()), 0);
    AudioClip heard;
    std::string error;
    ASSERT_TRUE(LoadAudioClip(wav.string(), &heard, &error)) << error;
    fs::remove_all(dir);
    ASSERT_EQ(heard.channels, 2);
    double energy[2] = {0, 0};
    // Sums the squares per side: even samples are the left channel, odd ones the right.
    for (size_t i = 0; i < heard.samples.size(); ++i)
        energy[i % 2] += double(heard.samples[i]) * heard.samples[i];
    EXPECT_GT(energy[1], 0);              // it sounded
    EXPECT_GT(energy[1], 2 * energy[0]);  // and on the right
}

TEST(AudioClips, ScenesShareOneDecodedClipPerFileAndRefuseOthers) {
    World world;
    world.assets().SetRoot(DEADGAZE_FIXTURES_DIR "/audio");
    world.Service<AudioSystem>().UseDevice(std::make_unique<SilentDevice>());
    // The types are registered before the load, since the scene file names its components by type.
    RegisterAudioTypes(world.types());
    ASSERT_TRUE(world.LoadSceneNow("speakers"));
    auto& a = world.Find("A")->RequireComponent<AudioSource>();
    auto& b = world.Find("B")->RequireComponent<AudioSource>();
    ASSERT_TRUE(a.clip);
    // Compares the references, not the samples: both speakers must hold the very same clip.
    EXPECT_TRUE(a.clip == b.clip);
    EXPECT_EQ(a.clip->sampleRate, 22050);
    EXPECT_FALSE(a.isPlaying());
    EXPECT_TRUE(b.isPlaying());  // plays on awake
    EXPECT_EQ(b.maxDistance, 50.f);

    // The scene points a clip at a shell script. The load fails as a whole, and the log line names
    // the file along with the decoder's reason.
    EXPECT_FALSE(world.LoadSceneNow("not-a-sound"));
    EXPECT_THAT(world.log().lines(),
                testing::Contains(HasSubstr("make-sounds.sh: not a RIFF WAVE file")));
}

}  // namespace
