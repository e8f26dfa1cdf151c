// A second process for the audio tests: plays a tone from a source placed to the listener's
// right through OpenAL Soft's wave writer, so the test can hear where the sound came from.
// Usage: wave_capture CONFIG_FILE (the config names the output file).
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <thread>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/World.h"

using namespace engine;

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    setenv("ALSOFT_CONF", argv[1], 1);
    setenv("ALSOFT_DRIVERS", "wave", 1);
    {
        World world;
        if (!world.Service<AudioSystem>().OpenDevice()) return 3;
        // The head faces +X (a quarter turn right), so its right hand points to -Z.
        GameObject& head = world.CreateObject("Head");
        head.transform().SetRotation(Euler(0, 90, 0));
        head.AddComponent<AudioListener>();

        auto tone = std::make_shared<AudioClip>();
        tone->sampleRate = 22050;
        tone->channels = 1;
        tone->samples.resize(22050 / 2);
        for (size_t i = 0; i < tone->samples.size(); ++i)
            tone->samples[i] = int16_t(12000 * std::sin(float(i) * 2 * 3.14159265f * 440 / 22050));
        GameObject& speaker = world.CreateObject("Speaker");
        speaker.transform().SetPosition({0, 0, -3});
        auto& source = speaker.AddComponent<AudioSource>();
        source.clip = AudioClipRef(tone);
        source.spatialBlend = 1;
        source.Play();
        // The wave writer mixes in real time: let the frames take theirs.
        for (int i = 0; i < 40; ++i) {
            world.Tick(1.f / 60);
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
        }
    }
    return 0;
}
