// ZombieLogic's bottle throwers. The running thrower throws on a 2 s cycle while it runs
// (the throw plays over its upper body); the standing thrower stands still and throws on a
// 5.6 s cycle. The bottle itself leaves from a BottleSpawner of the scene; here the bottle in
// the hand only shows and hides. Both cycles run only while the zombie is free, so a hit
// reaction holds the timer where it is.
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "game/zombies/ZombieLogic.h"

namespace game {

using engine::Seconds;

void ZombieLogic::RunningThrowerStep(float dt) {
    footStepTime_ += dt;
    ThrowBottleTime += dt;
    if (footStepTime_ >= kRunningFootstep) {
        OwnVoice().PlayOneShot(ZombieFoot, 1);
        footStepTime_ = 0;
    }
    if (ThrowBottleTime >= kRunningThrowCycle) {
        BottleMesh->SetActive(true);  // a new bottle in the hand
        ThrowBottleTime = 0;
        anim->CrossFade("Run");
    } else {
        if (ThrowBottleTime >= kRunningThrowStart) anim->CrossFade("AttackBottle");
        if (ThrowBottleTime >= kRunningThrowRelease) BottleMesh->SetActive(false);
    }
    agent->speed = 6;
    agent->acceleration = 10;
    anim->CrossFade("Run");
}

void ZombieLogic::StandingThrowerStep(float dt) {
    agent->SetEnabled(false);
    ThrowBottleTime += dt;
    if (ThrowBottleTime >= kStandingThrowStart && changeStand) {
        anim->CrossFade("AttackBottle");
        changeStand = false;
    }
    if (ThrowBottleTime >= kStandingThrowRelease) BottleMesh->SetActive(false);
    if (ThrowBottleTime >= kStandingThrowCycle) {
        ThrowBottleTime = 0;
        if (!changeStand) {
            anim->CrossFade("Idle2");
            changeStand = true;
        }
    } else {
        // The bottle stays out of the hand from its release until the next one shows.
        if (ThrowBottleTime >= kStandingBottleShows && ThrowBottleTime < kStandingThrowRelease)
            BottleMesh->SetActive(true);
        if (ThrowBottleTime <= 1 && !changeStand) {
            anim->CrossFade("Idle2");
            changeStand = true;
        }
    }
}

void ZombieLogic::StartHideBottleMesh() {
    StartSequence(HideBottleMesh());
}

engine::Sequence ZombieLogic::HideBottleMesh() {
    co_await Seconds(0.7);
    BottleMesh->SetActive(false);
    co_await Seconds(0.5);
    BottleMesh->SetActive(true);
}

}  // namespace game
