// The zombie behaviours on the standard chase workload (bench/workload): N zombies built as the
// shipped template builds them (agent, clips, voices, hit reaction, camera shake, a kinematic
// body with its capsule, two strike volumes) chase the player round its ring, strike when they
// reach it, and the player's trigger counts the strike volumes that touch it. The ground is in the
// physics world, so the player's ray can hit it. One in ten is a running bottle thrower and one in
// ten a standing one (their bottles in the hand show and hide; the flying bottles, clones of the
// scene's spawners, are not part of the behaviours measured here), and the last zombie is the
// final boss with its two aims and its end-game check. No rendering.
//
// Figures per frame of 1/60 s, over 600 frames after 60 of warm-up:
//   behaviours_ms   the Update and after-update phases of the zombies' behaviours alone,
//                   timed by a clock behaviour on each side of them (the world calls
//                   behaviours in creation order)
//   frame_ms        the whole frame: behaviours, timed sequences, navigation, physics,
//                   animation and audio
//   behaviour_allocs, frame_allocs   heap allocations per frame in the same two spans
//   strike_cycles   strike cycles started per frame (each starts two timed sequences)
//   pairs           the physics scene's touching pairs after the last step
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "../nav/ChaseObstacles.h"
#include "../nav/ChaseScene.h"
#include "AllocationCount.h"
#include "engine/anim/Animation.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/PhysicsScene.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "game/level/StageManager.h"
#include "game/player/CameraShake.h"
#include "game/player/PlayerHealth.h"
#include "game/zombies/FinalBossLife.h"
#include "game/zombies/SmoothLookAT.h"
#include "game/zombies/ZombieLife.h"
#include "game/zombies/ZombieLogic.h"

using namespace engine;

namespace {

using Clock = std::chrono::steady_clock;

// Notes the time and the allocation count when its phase reaches it.
struct PhaseMark : Behaviour {
    Clock::time_point update, late;
    long updateAllocs = 0, lateAllocs = 0;
    void Update() override {
        updateAllocs = AllocationCount();
        update = Clock::now();
    }
    void LateUpdate() override {
        lateAllocs = AllocationCount();
        late = Clock::now();
    }
};

// The player's trigger: counts the strike volumes that touch it, and casts its ray.
struct PlayerSensor : Behaviour {
    chase::ChaseDriver* driver = nullptr;
    long blows = 0, rayHits = 0;
    void OnTriggerEnter(Collider& other) override {
        blows += other.gameObject().CompareTag("Hurt");
    }
    void FixedUpdate() override {
        const glm::vec3 from = transform().position() + glm::vec3(0, 0.5f, 0);
        if (world().Service<PhysicsScene>().Raycast(from, driver->Heading(world().time().time),
                                                    100.f))
            ++rayHits;
    }
};

std::vector<std::shared_ptr<AnimationClip>> ZombieClips() {
    std::vector<std::shared_ptr<AnimationClip>> clips;
    for (const char* name :
         {"Walk", "WalkAxe", "WalkBottle", "Run", "RunBottle", "Attack", "Kick", "AttackBottle",
          "AttackAxe", "Idle", "Idle2", "Hit", "Death01", "Death22", "Death11"}) {
        auto c = std::make_shared<AnimationClip>();
        c->name = name;
        c->length = 1.5f;
        c->wrapMode = std::string_view(name).starts_with("Death") || name == std::string("Hit")
                          ? WrapMode::Once
                          : WrapMode::Loop;
        clips.push_back(c);
    }
    return clips;
}

AudioClipRef Silence() {
    auto clip = std::make_shared<AudioClip>();
    clip->sampleRate = 100;
    clip->channels = 1;
    clip->samples.assign(50, 0);
    return AudioClipRef(clip);
}

AudioSource& Voice(GameObject& o) {
    auto& s = o.AddComponent<AudioSource>();
    s.playOnAwake = false;
    return s;
}

void Kinematic(GameObject& o) {
    auto& body = o.AddComponent<Rigidbody>();
    body.isKinematic = true;
    body.useGravity = false;
}

enum class Kind { Chaser, RunningThrower, StandingThrower, Boss };

Kind KindOf(int i, int n) {
    if (i == n - 1) return Kind::Boss;
    if (i % 10 == 5) return Kind::RunningThrower;
    if (i % 10 == 8) return Kind::StandingThrower;
    return Kind::Chaser;
}

// A zombie as the shipped template builds it: a kinematic body whose one collider is the
// capsule on its "Body" child (no sensing sphere: the zombie learns of the player from its own
// agent and the player's trigger), the hips and spine, two strike volumes, three voices.
void MakeZombie(GameObject& o, int i, Kind kind, GameObject& player, const chase::Workload& work,
                const std::vector<std::shared_ptr<AnimationClip>>& clips,
                const AudioClipRef& sound) {
    World& world = o.world();
    o.SetTag("Enemy");
    Kinematic(o);
    auto& agent = o.AddComponent<NavAgent>();
    agent.radius = work.doc["agent_capsule"]["radius"].get<float>();
    agent.height = work.doc["agent_capsule"]["height"].get<float>();
    auto& anim = o.AddComponent<Animation>();
    anim.playAutomatically = false;
    for (const auto& c : clips) anim.AddClip(c);
    Voice(o);
    o.AddComponent<game::CameraShake>();
    GameObject& body = world.CreateObject("Body", &o.transform());
    body.SetTag("Enemy");
    auto& capsule = body.AddComponent<CapsuleCollider>();
    capsule.radius = 0.45f;
    capsule.height = 1.9f;
    capsule.center = {0, 0.95f, 0};
    GameObject& hips = world.CreateObject("Hips", &o.transform());
    hips.transform().SetLocalPosition({0, 0.95f, 0});
    GameObject& spine = world.CreateObject("Spine", &hips.transform());
    spine.transform().SetLocalPosition({0, 0.1f, 0});

    auto& z = o.AddComponent<game::ZombieLogic>();
    auto& life = o.AddComponent<game::ZombieLife>();
    life.Zombie = &o;
    z.ZombieColliders = {&body};
    z.upperBody = &spine;
    z.RandomMoves = kind != Kind::Boss;
    z.Bottle = i % 4 == 1 && kind == Kind::Chaser;
    z.SledgeHammer = (i % 7 == 3 && kind == Kind::Chaser) || kind == Kind::Boss;
    z.Bottle = z.Bottle && !z.SledgeHammer;
    if (kind == Kind::RunningThrower || kind == Kind::StandingThrower) {
        z.BottleStanding = true;
        z.Stopped = kind == Kind::StandingThrower;
        z.target = {&player};
        z.BottleMesh = &world.CreateObject("BottleMesh", &spine.transform());
    }
    if (kind == Kind::Boss) {
        z.BigZombie = true;
        z.target = {&player};
        life.BigZombie = true;
        for (auto* holder : {&z.LookHolder, &z.HeadHolder}) {
            GameObject& aim = world.CreateObject("Aim", &o.transform());
            aim.AddComponent<game::SmoothLookAT>().SetEnabled(false);
            *holder = &aim;
        }
        o.AddComponent<game::FinalBossLife>();
    }
    z.ZombieVoices = {sound, sound, sound};
    z.HitSwooshes = {sound, sound};
    z.ZombieFoot = z.ZombieDead = z.SledgeImpact = sound;
    for (int k = 0; k < 2; ++k) {
        GameObject& strike = world.CreateObject(k ? "StrikeRight" : "StrikeLeft", &o.transform());
        strike.SetTag("Hurt");
        strike.transform().SetLocalPosition({k ? 0.3f : -0.3f, 1.2f, 0.7f});
        auto& box = strike.AddComponent<BoxCollider>();
        box.size = {0.5f, 0.8f, 0.9f};
        box.SetTrigger(true);
        strike.SetActive(false);
        z.KickColliders.emplace_back(&strike);
        GameObject& channel =
            world.CreateObject(k ? "ChannelSFX_2" : "ChannelSFX_1", &o.transform());
        Voice(channel);
        (k ? z.ChannelSFX_2 : z.ChannelSFX_1) = &channel;
    }
    GameObject& thunder = world.CreateObject("WakeThunder", &o.transform());
    Voice(thunder);
    z.ThunderSource = &thunder;
}

void BM_ZombiesChase(benchmark::State& state) {
    static const chase::Workload work = chase::Load("hills");
    static const auto clips = ZombieClips();
    const AudioClipRef sound = Silence();
    const int n = int(state.range(0));
    for (auto _ : state) {
        World world;
        world.Service<AudioSystem>().UseDevice(std::make_unique<SilentDevice>());
        chase::ChaseDriver* driver =
            chase::SpawnOrSkip(world, work, 0, state);  // the mesh and the player
        if (!driver) return;
        chase::AddObstacleColliders(world, work);
        chase::AddGround(world, work);
        GameObject& player = driver->player->gameObject();
        player.SetTag("Player");
        Kinematic(player);
        player.AddComponent<CapsuleCollider>().radius = 0.5f;
        auto& trigger = player.AddComponent<SphereCollider>();
        trigger.radius = work.doc["player_trigger_radius"].get<float>();
        trigger.SetTrigger(true);
        auto& sensor = player.AddComponent<PlayerSensor>();
        sensor.driver = driver;
        // The zombies read the rig's health; its own rules (damage, game over) stay off.
        player.AddComponent<game::PlayerHealth>().SetEnabled(false);
        world.CreateObject("Main Camera", &player.transform());
        world.CreateObject("EndGame", &world.CreateObject("Objectives").transform())
            .SetActive(false);
        auto& stage = world.CreateObject("StageManager").AddComponent<game::StageManager>();
        stage.ActivePlayer = &player;
        stage.SetEnabled(false);
        world.CreateObject("FakeTarget");
        Voice(world.CreateObject("SFX"));

        auto& begin = world.CreateObject("Clock").AddComponent<PhaseMark>();
        for (int i = 0; i < n; ++i) {
            const chase::AgentSpec& spec = work.agents[size_t(i)];
            GameObject& o = world.CreateObject("Zombie");
            o.transform().SetPosition({spec.x, work.Height(spec.x, spec.z), spec.z});
            MakeZombie(o, i, KindOf(i, n), player, work, clips, sound);
        }
        auto& end = world.CreateObject("Clock").AddComponent<PhaseMark>();
        std::vector<game::ZombieLogic*> zombies = world.FindObjectsOfType<game::ZombieLogic>();
        std::vector<char> waiting(zombies.size(), 1);
        long cycles = 0;

        const float dt = 1.f / 60;
        world.RunFrames(60, dt);
        std::vector<double> frameMs, behaviourMs;
        long frameAllocs = 0, behaviourAllocs = 0;
        for (int f = 0; f < 600; ++f) {
            const long a0 = AllocationCount();
            const auto t0 = Clock::now();
            world.Tick(dt);
            const auto t1 = Clock::now();
            frameAllocs += AllocationCount() - a0;
            behaviourAllocs +=
                (end.updateAllocs - begin.updateAllocs) + (end.lateAllocs - begin.lateAllocs);
            for (size_t i = 0; i < zombies.size(); ++i) {
                cycles += waiting[i] && !zombies[i]->Waiting;
                waiting[i] = zombies[i]->Waiting;
            }
            frameMs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
            behaviourMs.push_back(std::chrono::duration<double, std::milli>(
                                      (end.update - begin.update) + (end.late - begin.late))
                                      .count());
        }
        auto median = [](std::vector<double> v) {
            std::sort(v.begin(), v.end());
            return v[v.size() / 2];
        };
        double behaviours = 0;
        for (double ms : behaviourMs) behaviours += ms;
        state.SetIterationTime(behaviours / 1000.0);
        state.counters["behaviours_ms"] = median(behaviourMs);
        state.counters["behaviours_mean_ms"] = behaviours / 600;
        state.counters["frame_ms"] = median(frameMs);
        state.counters["behaviour_allocs"] = double(behaviourAllocs) / 600;
        state.counters["frame_allocs"] = double(frameAllocs) / 600;
        state.counters["strike_cycles"] = double(cycles) / 600;
        state.counters["blows"] = double(sensor.blows);
        state.counters["pairs"] = double(world.Service<PhysicsScene>().touchingPairs());
        state.counters["faults"] = world.faultCount();
    }
}
BENCHMARK(BM_ZombiesChase)->Apply(chase::ChaseRuns);

}  // namespace
BENCHMARK_MAIN();
