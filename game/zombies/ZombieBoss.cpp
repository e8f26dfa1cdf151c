// ZombieLogic's final boss: it walks in on a slowed "WalkAxe" with heavy footsteps, stops
// once what it chases is within reach (at once, unless the scene frees it), turns its body
// and head to the player through their SmoothLookAT, and slams its hammer every 10.9 s: a
// roar and the slow swing at 5 s, a heavy camera shake at 8 s.
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "game/player/CameraShake.h"
#include "game/player/PlayerHealth.h"
#include "game/zombies/SmoothLookAT.h"
#include "game/zombies/ZombieLogic.h"

namespace game {

void ZombieLogic::BossStep(float dt) {
    // A dead boss lies in "Death01" with its agent at speed 0: neither the approach nor the
    // slam may bring it back to its feet, nor roar, step or shake the camera.
    if (Dead) return;
    // The chase, which notes the player's death for the others, never runs for a boss that
    // stands and slams: the boss looks at the rig's health itself.
    if (ActivePlayer) {
        if (ActivePlayer->RequireComponent<PlayerHealth>().healthCount <= 0) playerDead_ = true;
    } else {
        playerDead_ = false;
    }
    if (!Stopped)
        BossApproach(dt);
    else
        BossSlam(dt);
}

void ZombieLogic::BossApproach(float dt) {
    Log("this should run");
    footStepTime_ += dt;
    if (footStepTime_ >= kBossFootstep) {
        OwnVoice().Play();
        if (!playerDead_) Shake();
        footStepTime_ = 0;
    }
    if (SledgeHammer && !Bottle) anim->CrossFade("WalkAxe");
    anim->RequireState("WalkAxe").speed = 0.25f;
    agent->speed = 10;
    agent->acceleration = 8;
    if (distance_ <= kBossReach) {
        LookHolder->RequireComponent<SmoothLookAT>().SetEnabled(true);
        HeadHolder->RequireComponent<SmoothLookAT>().SetEnabled(true);
        Stopped = true;
    }
}

void ZombieLogic::BossSlam(float dt) {
    agent->SetEnabled(false);
    anim->RequireState("AttackAxe").speed = 0.2f;
    anim->RequireState("Idle2").speed = 0.2f;
    ThrowBottleTime += dt;
    if (ThrowBottleTime >= kBossRoar && changeStand) {
        const int last = int(ZombieVoices.size()) - 1;
        const int k = world().random().Int(0, last);
        OwnVoice().PlayOneShot(Entry(ZombieVoices, size_t(k), "ZombieVoices"), 1);
        anim->CrossFade("AttackAxe");
        changeStand = false;
    }
    if (ThrowBottleTime >= kBossShake && resetShake && !playerDead_) {
        CameraShake& shake = OwnShake();
        shake.SetDensity = 0.2f;
        shake.SetDecay = 0.01f;
        shake.Shaking = true;
        resetShake = false;
    }
    if (ThrowBottleTime >= kBossCycle) {
        ThrowBottleTime = 0;
        if (!changeStand) BossBackToIdle();
    } else if (ThrowBottleTime <= 1 && !changeStand) {
        BossBackToIdle();
    }
}

void ZombieLogic::BossBackToIdle() {
    anim->CrossFade("Idle2");
    changeStand = true;
    resetShake = true;
}

}  // namespace game
