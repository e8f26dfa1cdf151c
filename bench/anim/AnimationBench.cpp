// The cost of a frame of animation and sound for a crowd of zombies: each body has the
// humanoid bones and the shipped zombie clips, walks on layer 0, throws over its upper body
// on layer 5 and cross-fades every frame as the game does; each has a source with a groan
// looping and a one-shot footstep now and then (on the silent device: the engine's own work).
#include <benchmark/benchmark.h>

#include "engine/anim/Animation.h"
#include "engine/anim/AnimationSystem.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/SceneFile.h"
#include "engine/core/World.h"

#include <filesystem>
#include <fstream>

using namespace engine;
namespace fs = std::filesystem;

namespace {

// The world owns the components that bodies and voices point to, so the pointers hold only while
// it lives. Index i in both lists is the same zombie.
struct Crowd {
    World world;
    std::vector<Animation*> bodies;
    std::vector<AudioSource*> voices;
    AudioClipRef groan;

    explicit Crowd(int count) {
        world.Service<AudioSystem>().UseDevice(std::make_unique<SilentDevice>());
        auto& clips = world.Service<AnimationSystem>();
        const std::string dir = DEADGAZE_ASSETS_DIR "/clips/zombie/";
        // Loaded once, before the bodies are made; each body is then given the same four clips.
        std::vector<std::shared_ptr<const AnimationClip>> set;
        for (const char* name : {"Walk", "Run", "AttackBottle", "Hit"}) {
            std::string error;
            set.push_back(clips.LoadClip(dir + name + ".json", &error));
            // A clip that cannot be read ends the run, since a crowd without it would give a time
            // for less work.
            if (!set.back()) throw std::runtime_error(error);
        }
        auto groanClip = std::make_shared<AudioClip>();
        groanClip->sampleRate = 22050;
        groanClip->channels = 1;
        // One second of silence: 22,050 mono samples at 22,050 a second.
        groanClip->samples.assign(22050, 0);
        groan = AudioClipRef(groanClip);
        for (int i = 0; i < count; ++i) {
            GameObject& z = world.CreateObject("Zombie");
            // Rows of ten, two units apart: zombie 23 stands at x 6, z 4.
            z.transform().SetPosition({float(i % 10) * 2, 0, float(i / 10) * 2});
            // The head and arms hang from the spine and the legs from the hips, so a mix that
            // starts at the spine leaves the legs to the walk.
            Transform& hips = world.CreateObject("Hips", &z.transform()).transform();
            Transform& spine = world.CreateObject("Spine", &hips).transform();
            world.CreateObject("Head", &spine);
            for (const char* side : {"Left", "Right"}) {
                Transform& arm = world.CreateObject(std::string(side) + "Arm", &spine).transform();
                world.CreateObject(std::string(side) + "ForeArm", &arm);
                Transform& leg = world.CreateObject(std::string(side) + "Leg", &hips).transform();
                world.CreateObject(std::string(side) + "Shin", &leg);
            }
            auto& anim = z.AddComponent<Animation>();
            for (auto& c : set) anim.AddClip(c);
            AnimationState& throwing = anim.RequireState("AttackBottle");
            throwing.layer = 5;
            throwing.AddMixingTransform(spine);
            anim.Play("Walk");
            anim.Play("AttackBottle");
            // Starts each walk 10 ms further in than the one before, so the bodies are not all in
            // the same pose: body 50 begins at 0.5 s.
            anim["Walk"]->time = 0.01f * float(i);
            bodies.push_back(&anim);
            auto& voice = z.AddComponent<AudioSource>();
            voice.clip = groan;
            voice.loop = true;
            voice.spatialBlend = 1;
            voice.Play();
            voices.push_back(&voice);
        }
    }
};

// The argument is the number of bodies. The crowd is built before the timed loop, so loading clips
// and creating objects stay out of the result.
void BM_CrowdFrame(benchmark::State& state) {
    Crowd crowd(int(state.range(0)));
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        for (size_t i = 0; i < crowd.bodies.size(); ++i) {
            // The wanted clip changes every 100 frames, with neighbours opposed: at frame 100 body
            // 0 asks for Run and body 1 for Walk. In the frames between, the call names the same
            // clip again.
            crowd.bodies[i]->CrossFade((frame / 100 + int(i)) % 2 ? "Run" : "Walk");
            // Each voice fires once in 30 frames, offset by its index, so the load is spread: with
            // 100 bodies, three or four start in any one frame.
            if ((frame + int(i)) % 30 == 0) crowd.voices[i]->PlayOneShot(crowd.groan, 0.5f);
        }
        crowd.world.Tick(1.f / 60);
    }
    // An item is one body for one frame, so the rates for 25 and 100 bodies can be compared
    // directly.
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["bodies"] = double(state.range(0));
}
BENCHMARK(BM_CrowdFrame)->Arg(25)->Arg(100)->Unit(benchmark::kMicrosecond);

// Calls the loader directly with a new clip each time, not through the AnimationSystem as the
// crowd does, so each iteration starts from the file.
void BM_LoadClipFiles(benchmark::State& state) {
    for (auto _ : state) {
        AnimationClip clip;
        std::string error;
        if (!LoadAnimationClip(DEADGAZE_ASSETS_DIR "/clips/zombie/Walk.json", &clip, &error))
            state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(clip);
    }
}
BENCHMARK(BM_LoadClipFiles)->Unit(benchmark::kMicrosecond);

// `check` of a scene whose objects all name one clip of 20,000 keys: the clip is read once,
// so the time grows with the objects' own size, not objects x keys.
void BM_CheckObjectsSharingABigClip(benchmark::State& state) {
    const fs::path root = fs::temp_directory_path() / "deadgaze-bench-shared-clip";
    fs::create_directories(root / "scenes");
    fs::create_directories(root / "clips");
    {
        // Both streams close at the end of this block, which flushes the files before CheckFile
        // reads them.
        std::ofstream clip(root / "clips/big.json");
        clip << R"({"length": 30, "bones": {"Hips": {"position": [)";
        // The first number of a key rises by 0.001 up to 19.999, which stays below the length of
        // 30.
        for (int k = 0; k < 20000; ++k) clip << (k ? "," : "") << "[" << k * 0.001 << ", 0, 1, 0]";
        clip << "]}}}";
        std::ofstream scene(root / "scenes/shared.scene.json");
        scene << R"({"objects": [)";
        for (int i = 0; i < int(state.range(0)); ++i)
            scene << (i ? "," : "") << R"({"name": "B", "components": [{"type": "Animation", )"
                  << R"("clips": [{"asset": "clips/big.json"}]}]})";
        scene << "]}";
    }
    World world;
    world.assets().SetRoot(root.string());
    // The scene names no other component type, so this is the only one registered.
    world.types().Add<Animation>();
    for (auto _ : state) {
        auto faults =
            CheckFile((root / "scenes/shared.scene.json").string(), world.types(), world.assets());
        if (!faults.empty()) state.SkipWithError(faults[0].c_str());
    }
    fs::remove_all(root);
}
// The two sizes are meant to be compared: reading the clip again for each object would make the
// second take close to a hundred times as long.
BENCHMARK(BM_CheckObjectsSharingABigClip)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
