// A small level for the zombie tests: the controller, one player rig with its health, the
// decoy point, the shared effects source, the main camera, a flat navigation mesh, and
// zombies built like the level's (agent, clips, voice, hit reaction, camera shake, strike
// volumes, extra sound channels). A recording audio device notes every sound started, so
// the tests can follow a strike cycle by ear.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/Animation.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/World.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/NavigationSystem.h"
#include "game/level/StageManager.h"
#include "game/player/CameraShake.h"
#include "game/player/PlayerHealth.h"
#include "game/zombies/ZombieLife.h"
#include "game/zombies/ZombieLogic.h"

namespace zombietest {

// Which source played a sound: every source of the fixture has its own minDistance.
enum class Source { Zombie, Channel1, Channel2, Effects, Thunder, Other };

struct Played {
    std::string clip;
    float gain;
    bool loop;
    Source source;
    double time;
};

inline Source SourceOf(float minDistance) {
    const float ids[] = {1.1f, 1.2f, 1.3f, 1.4f, 1.5f};
    for (int i = 0; i < 5; ++i)
        if (std::fabs(minDistance - ids[i]) < 1e-4f) return Source(i);
    return Source::Other;
}

class RecordingDevice : public engine::AudioDevice {
  public:
    RecordingDevice(engine::World& world, std::vector<Played>& log) : world_(world), log_(log) {}
    std::string name() const override { return "recording"; }
    Voice Start(const std::shared_ptr<const engine::AudioClip>& clip, const engine::VoiceParams& p,
                float) override {
        log_.push_back({clip->name, p.gain, p.loop, SourceOf(p.minDistance), world_.time().time});
        return ++next_;
    }
    void Update(Voice, const engine::VoiceParams&) override {}
    void SetPaused(Voice, bool) override {}
    void Stop(Voice) override {}
    void SetListener(glm::vec3, glm::vec3, glm::vec3) override {}
    size_t voiceCount() const override { return 0; }

  private:
    engine::World& world_;
    std::vector<Played>& log_;
    Voice next_ = 0;
};

inline engine::AudioClipRef Sound(const std::string& name) {
    auto clip = std::make_shared<engine::AudioClip>();
    clip->name = name;
    clip->sampleRate = 100;
    clip->channels = 1;
    clip->samples.assign(300, 0);  // three seconds
    return engine::AudioClipRef(clip);
}

inline std::shared_ptr<engine::AnimationClip> Clip(const std::string& name, float length,
                                                   engine::WrapMode wrap) {
    auto clip = std::make_shared<engine::AnimationClip>();
    clip->name = name;
    clip->length = length;
    clip->wrapMode = wrap;
    return clip;
}

struct Zombie {
    engine::GameObject* object;
    game::ZombieLogic* logic;
    game::ZombieLife* life;
    engine::NavAgent* agent;
    engine::Animation* anim;
    game::CameraShake* shake;
    engine::GameObject* kick[2];
    engine::GameObject* body;
};

class ZombieWorld {
  public:
    engine::World world{7};
    std::vector<Played> sounds;
    engine::GameObject* stage;
    engine::GameObject* player;
    game::PlayerHealth* health;
    engine::GameObject* camera;
    engine::GameObject* fake;
    engine::GameObject* effects;
    engine::GameObject* thunder;

    ZombieWorld() {
        auto& nav = world.Service<engine::NavigationSystem>();
        nav.SetCacheDir("");
        engine::NavGeometry ground;
        const float h = 100;
        ground.AddTriangle({-h, 0, -h}, {h, 0, -h}, {h, 0, h});
        ground.AddTriangle({-h, 0, -h}, {h, 0, h}, {-h, 0, h});
        EXPECT_TRUE(nav.UseGeometry(ground));
        world.Service<engine::AudioSystem>().UseDevice(
            std::make_unique<RecordingDevice>(world, sounds));

        player = &world.CreateObject("Player");
        player->SetTag("Player");
        // The zombies only read the rig's health; its own rules (bar, game over) stay off.
        health = &player->AddComponent<game::PlayerHealth>();
        health->SetEnabled(false);
        camera = &world.CreateObject("Main Camera", &player->transform());
        stage = &world.CreateObject("StageManager");
        // Only the controller's ActivePlayer is read here; its own start-up (choosing and
        // destroying rigs) stays off.
        auto& controller = stage->AddComponent<game::StageManager>();
        controller.ActivePlayer = player;
        controller.SetEnabled(false);
        fake = &world.CreateObject("FakeTarget");
        fake->transform().SetPosition({-50, 0, -50});
        effects = &world.CreateObject("SFX");
        AddSource(*effects, 1.4f);
        thunder = &world.CreateObject("Thunder");
        AddSource(*thunder, 1.5f).clip = Sound("thunder");
    }

    // A fault in a zombie's callback would skip the rest of its frame: none may happen.
    ~ZombieWorld() { EXPECT_EQ(world.log().Count("scene fault: Zombie"), 0u); }

    static engine::AudioSource& AddSource(engine::GameObject& o, float id) {
        auto& s = o.AddComponent<engine::AudioSource>();
        s.playOnAwake = false;
        s.minDistance = id;
        return s;
    }

    // A plain zombie at `at` with RandomMoves set; `configure` sets its flags before start.
    Zombie AddZombie(glm::vec3 at, const std::function<void(Zombie&)>& configure = {}) {
        using engine::WrapMode;
        Zombie z{};
        z.object = &world.CreateObject("Zombie");
        z.object->transform().SetPosition(at);
        z.agent = &z.object->AddComponent<engine::NavAgent>();
        z.anim = &z.object->AddComponent<engine::Animation>();
        z.anim->playAutomatically = false;
        for (const char* name : {"Walk", "WalkAxe", "WalkBottle", "Run", "RunBottle", "Attack",
                                 "Kick", "AttackBottle", "AttackAxe", "Idle", "Idle2"})
            z.anim->AddClip(
                Clip(name, name == std::string("AttackAxe") ? 2.f : 1.f, WrapMode::Loop));
        for (const char* name : {"Hit", "Death01", "Death22", "Death11"})
            z.anim->AddClip(Clip(name, 1.f, WrapMode::Once));
        AddSource(*z.object, 1.1f);
        z.shake = &z.object->AddComponent<game::CameraShake>();
        // One frame per shake: a request shows as ShakeIntensity 1 after its frame.
        z.shake->SetDensity = 1;
        z.shake->SetDecay = 1;
        z.logic = &z.object->AddComponent<game::ZombieLogic>();
        z.life = &z.object->AddComponent<game::ZombieLife>();
        game::ZombieLogic& l = *z.logic;
        l.RandomMoves = true;
        l.ThunderSource = thunder;
        for (int i = 0; i < 2; ++i) {
            z.kick[i] = &world.CreateObject(i ? "Kick1" : "Kick0", &z.object->transform());
            z.kick[i]->SetActive(false);
            l.KickColliders.emplace_back(z.kick[i]);
        }
        z.body = &world.CreateObject("Body", &z.object->transform());
        l.ZombieColliders.emplace_back(z.body);
        auto& c1 = world.CreateObject("Channel1", &z.object->transform());
        AddSource(c1, 1.2f);
        auto& c2 = world.CreateObject("Channel2", &z.object->transform());
        AddSource(c2, 1.3f);
        l.ChannelSFX_1 = &c1;
        l.ChannelSFX_2 = &c2;
        l.ZombieVoices = {Sound("roar"), Sound("groan1"), Sound("groan2")};
        l.HitSwooshes = {Sound("swoosh0"), Sound("swoosh1")};
        l.ZombieFoot = Sound("foot");
        l.ZombieDead = Sound("dead");
        l.SledgeImpact = Sound("impact");
        if (configure) configure(z);
        return z;
    }

    std::vector<Played> SoundsSince(double t) const {
        std::vector<Played> out;
        for (const Played& p : sounds)
            if (p.time > t) out.push_back(p);
        return out;
    }
};

// Where a body stands on the ground, whatever height the mesh puts it at.
inline glm::vec2 Ground(const engine::GameObject& o) {
    const glm::vec3 p = o.transform().position();
    return {p.x, p.z};
}

// True when a shake request of this zombie was taken up in the frame just run.
inline bool ShookThisFrame(const Zombie& z) {
    return z.shake->ShakeIntensity > 0;
}

}  // namespace zombietest
