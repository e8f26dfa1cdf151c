// The behaviour of every zombie: it finds the player, wakes, groans, chases at a walk or a
// run in a pose it redraws every few seconds, strikes within reach, and dies when its life
// runs out. Its kind (plain, bottle carrier, sledgehammer, thrower, boss) comes from flags
// set in the scene; the fields keep the names the scene data binds to.
#pragma once

#include <string>
#include <vector>

#include "engine/anim/Animation.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Registry.h"
#include "engine/core/SceneFault.h"
#include "engine/core/Sequence.h"
#include "engine/nav/NavAgent.h"

namespace game {

class CameraShake;

class ZombieLogic : public engine::Behaviour {
  public:
    static void Describe(engine::Type<ZombieLogic>& t);

    // How close, in units, the point the zombie chases must be for it to strike.
    static constexpr float kStrikeReach = 5.f;
    // The running thrower's 2 s cycle: throw from 1 s, the bottle leaves the hand at 1.7 s.
    static constexpr float kRunningFootstep = 0.3f;
    static constexpr float kRunningThrowStart = 1.f;
    static constexpr float kRunningThrowRelease = 1.7f;
    static constexpr float kRunningThrowCycle = 2.f;
    // The standing thrower's 5.6 s cycle: a bottle in the hand at 3 s, the throw at 5 s, the
    // bottle away at 5.2 s.
    static constexpr float kStandingBottleShows = 3.f;
    static constexpr float kStandingThrowStart = 5.f;
    static constexpr float kStandingThrowRelease = 5.2f;
    static constexpr float kStandingThrowCycle = 5.6f;
    // The boss: footsteps while it walks in, the reach at which it stands, and its slam cycle.
    static constexpr float kBossFootstep = 2.8f;
    static constexpr float kBossReach = 1045.f;
    static constexpr float kBossRoar = 5.f;
    static constexpr float kBossShake = 8.f;
    static constexpr float kBossCycle = 10.9f;

    engine::ComponentRef<engine::NavAgent> agent;
    std::vector<engine::ObjectRef> target;  // only entry 0 is chased
    engine::ObjectRef ActivePlayer;
    engine::ObjectRef FakeTarget;
    engine::ComponentRef<engine::Animation> anim;
    bool HandItem = false;
    std::vector<engine::ObjectRef> HandItems;
    int itemID = 0;
    int IDPose = 0;    // 0 walk, 1 run; 2 (scene only) also silences the strike clips
    int IDAttack = 0;  // 0 swing, 1 kick
    bool Cap = false;
    float life = 100;
    bool free = false;
    bool firstAction = false;  // wake request
    bool walkingVoice = false;
    bool Waiting = false;  // a new strike cycle may start
    bool DeathCap = false;
    bool SledgeHammer = false;
    bool Epileptic = false;
    bool Bottle = false;
    bool ActivateActionAfterFirst = false;
    bool Impact = false;
    bool RandomMoves = false;
    bool BottleStanding = false;
    bool Stopped = false;
    bool changeStand = false;
    bool BigZombie = false;
    bool resetShake = false;
    bool Dead = false;
    engine::ObjectRef BottleMesh;
    engine::ObjectRef LookHolder;
    engine::ObjectRef HeadHolder;
    engine::ObjectRef SFX;
    engine::ObjectRef ChannelSFX_1;
    engine::ObjectRef ChannelSFX_2;
    engine::ObjectRef MainCam;
    engine::ObjectRef ThunderSource;
    engine::ObjectRef EpicAxeSource;
    std::vector<engine::AudioClipRef> ZombieVoices;  // 0: the wake roar; 1 and up: groans
    std::vector<engine::AudioClipRef> ZombieHurts;
    std::vector<engine::ObjectRef> KickColliders;  // the two strike volumes
    std::vector<engine::AudioClipRef> HitSwooshes;
    engine::AudioClipRef ZombieFoot;
    engine::AudioClipRef ZombieDead;
    engine::AudioClipRef SledgeImpact;
    float ThrowBottleTime = 0;
    std::vector<engine::ObjectRef> ZombieColliders;  // deactivated at death
    engine::ObjectRef upperBody;  // the bone from which upper-body clips take over
    bool freeze = false;
    engine::ObjectRef StageManager;

    void Start() override;
    void Update() override;
    void OnTriggerEnter(engine::Collider& other) override;  // "Axe" and "Rocket" kill at once

    // The two timed sequences of one strike cycle, started together by the strike step.
    engine::Sequence ResetHitColliders();
    engine::Sequence SwooshSounds();
    // Hides the bottle in the hand for half a second, 0.7 s from now; bound to the scene's
    // animation events as the method "HideBottleMesh".
    engine::Sequence HideBottleMesh();
    void StartHideBottleMesh();

    // Run-time state that tests and the thrower and boss steps read.
    float distance() const { return distance_; }
    bool playerDead() const { return playerDead_; }
    float AnimSDeathTime() const { return AnimSDeathTime_; }
    int DeathRandom() const { return DeathRandom_; }

  private:
    enum class Kind { Plain, Bottle, SledgeHammer, Both };
    Kind StrikeKind() const;

    bool RefreshTargets();  // true when the frame ends here
    void LookUpPlayer();
    void Wake();
    bool DeathStep();  // true when the zombie's object was removed
    void VoiceLoop(float dt);
    void Chase(float dt);
    void Twitch();
    void DrawPose(float dt);
    void Strike();
    void SledgeImpactTiming();
    void Locomotion(float dt);
    void Footstep(float dt, float interval);
    void Shake();
    void SetStrikeVolumes(bool active);

    // The throwers' cycles (ZombieThrowers.cpp) and the boss's (ZombieBoss.cpp).
    void RunningThrowerStep(float dt);
    void StandingThrowerStep(float dt);
    void BossStep(float dt);
    void BossApproach(float dt);
    void BossSlam(float dt);
    void BossBackToIdle();

    // Entry i of a list field; a shorter list is a fault of the scene data.
    template <class T>
    static const T& Entry(const std::vector<T>& list, size_t i, const char* field) {
        if (i >= list.size())
            throw engine::SceneFault(std::string(field) + " has no entry " + std::to_string(i));
        return list[i];
    }

    CameraShake& OwnShake();
    engine::AudioSource& OwnVoice() const;  // the zombie's own audio source
    engine::AudioSource& SourceOf(const engine::ObjectRef& object) const;

    float changeTimeVoices_ = 0;
    float randomTimeVoice_ = 0;
    float ChangePoseTime_ = 0;
    float distance_ = 0;
    float footStepTime_ = 0;  // one timer for every gait, the throwers' and the boss's
    float sledgeAnimTime_ = 0;
    float AnimSDeathTime_ = 0;
    int DeathRandom_ = 0;
    bool playerDead_ = false;
    bool twitchMixed_ = false;  // the "Hit" clip was put over the upper body once
};

}  // namespace game
