// ZombieLogic's strikes: the per-frame strike step within reach, and the two timed sequences
// of one strike cycle, one for the strike volumes' windows and one for the swing sounds and
// the camera shakes. The sequences read the kind flags again after every wait.
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "game/player/CameraShake.h"
#include "game/zombies/ZombieLogic.h"

namespace game {

using engine::Seconds;

void ZombieLogic::Strike() {
    if (!Cap) return;
    if (Waiting) {
        StartSequence(ResetHitColliders());
        StartSequence(SwooshSounds());
        Waiting = false;
    }
    switch (StrikeKind()) {
        case Kind::Plain:
        case Kind::Bottle:
            if (IDPose == 2) break;
            if (IDAttack == 0) {
                agent->speed = 0.5f;
                anim->CrossFade(StrikeKind() == Kind::Bottle ? "AttackBottle" : "Attack");
            } else if (IDAttack == 1) {
                agent->speed = 0.5f;
                anim->CrossFade("Kick");
            }
            break;
        case Kind::SledgeHammer:
            agent->speed = 0.5f;
            SledgeImpactTiming();
            anim->CrossFade("AttackAxe");
            break;
        case Kind::Both:
            break;
    }
}

void ZombieLogic::SledgeImpactTiming() {
    // The blow lands 0.7 s before the end of each play of the swing.
    engine::AnimationState& swing = anim->RequireState("AttackAxe");
    sledgeAnimTime_ = swing.length();
    if (swing.time >= sledgeAnimTime_ - 0.7f && !Impact) {
        SourceOf(SFX).PlayOneShot(SledgeImpact, 1.5f);
        if (!playerDead_) Shake();
        Impact = true;
    }
    if (swing.time >= sledgeAnimTime_) {
        Impact = false;
        swing.time = 0;
    }
}

void ZombieLogic::SetStrikeVolumes(bool active) {
    Entry(KickColliders, 0, "KickColliders")->SetActive(active);
    Entry(KickColliders, 1, "KickColliders")->SetActive(active);
}

engine::Sequence ZombieLogic::ResetHitColliders() {
    if (!SledgeHammer && !Bottle) {
        if (IDAttack == 0) {
            SetStrikeVolumes(true);
            co_await Seconds(1.1);
            SetStrikeVolumes(false);
            IDAttack = world().random().Int(0, 1);
        }
        if (IDAttack == 1) {
            co_await Seconds(1);
            IDAttack = world().random().Int(0, 1);
        }
        Waiting = true;
    }
    if (SledgeHammer && !Bottle) {
        SetStrikeVolumes(true);
        co_await Seconds(2.8);
        SetStrikeVolumes(false);
        Waiting = true;
    }
    if (Bottle && !SledgeHammer) {
        Entry(KickColliders, 1, "KickColliders")->SetActive(true);
        co_await Seconds(0.5);
        if (!playerDead_) Shake();
        co_await Seconds(0.55);
        SetStrikeVolumes(false);
        Waiting = true;
    }
    // With both flags the cycle does nothing and never ends, so no other one starts.
}

engine::Sequence ZombieLogic::SwooshSounds() {
    if (!SledgeHammer && !Bottle) {
        if (IDAttack == 0) {
            OwnVoice().PlayOneShot(Entry(HitSwooshes, 0, "HitSwooshes"), 1.5f);
            co_await Seconds(0.5);
            SourceOf(ChannelSFX_1).PlayOneShot(Entry(HitSwooshes, 1, "HitSwooshes"), 1.5f);
            if (!playerDead_) Shake();
        }
        if (IDAttack == 1) {
            SourceOf(ChannelSFX_2).PlayOneShot(Entry(HitSwooshes, 0, "HitSwooshes"), 1.5f);
            if (!playerDead_) Shake();
        }
    }
    if (SledgeHammer && !Bottle) {
        co_await Seconds(0.4);
        OwnVoice().PlayOneShot(Entry(HitSwooshes, 0, "HitSwooshes"), 1.5f);
        co_await Seconds(0.2);
        OwnVoice().PlayOneShot(Entry(HitSwooshes, 1, "HitSwooshes"), 1.5f);
    }
    if (Bottle && !SledgeHammer) {
        SourceOf(ChannelSFX_2).PlayOneShot(Entry(HitSwooshes, 0, "HitSwooshes"), 1.5f);
    }
}

}  // namespace game
