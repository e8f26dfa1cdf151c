#include "game/zombies/ZombieLife.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "game/zombies/ZombieLogic.h"

namespace game {

void ZombieLife::Describe(engine::Type<ZombieLife>& t) {
    t.field("receive", &ZombieLife::receive);
    t.field("endShoot", &ZombieLife::endShoot);
    t.field("collisions", &ZombieLife::collisions);
    t.field("FirstAction", &ZombieLife::FirstAction);
    t.field("SledgeHammer", &ZombieLife::SledgeHammer);
    t.field("BigZombie", &ZombieLife::BigZombie);
    t.field("cap", &ZombieLife::cap);
    t.field("anim", &ZombieLife::anim);
    t.field("AnimLen", &ZombieLife::AnimLen);
    t.field("currTime", &ZombieLife::currTime);
    t.field("bullets", &ZombieLife::bullets);
    t.field("resetPoseTime", &ZombieLife::resetPoseTime);
    t.field("Zombie", &ZombieLife::Zombie);
}

void ZombieLife::Start() {
    if (collisions) return;  // only a pointer from a collider object to its zombie
    anim = GetComponent<engine::Animation>();
    AnimLen = anim->RequireState("Hit").length();
    logic_ = GetComponent<ZombieLogic>();
}

void ZombieLife::Update() {
    if (collisions || BigZombie) return;
    engine::AnimationState& hit = anim->RequireState("Hit");
    currTime = hit.normalizedTime() * hit.length();
    ZombieLogic& logic = *logic_;
    if (receive) {
        if (FirstAction) {
            logic.firstAction = true;  // the first hit wakes a dormant zombie
            FirstAction = false;
        }
        endShoot = false;
        if (currTime < AnimLen) {
            // The position in seconds is taken as a normalized time: a hit late in the clip
            // pushes it towards its end, so a burst of shots shortens the reaction.
            hit.SetNormalizedTime(currTime);
            hit.SetNormalizedTime(hit.normalizedTime() + world().random().Float(0.1f, 0.5f));
            logic.free = false;
            logic.agent->SetEnabled(false);
            anim->CrossFade("Hit");
        }
        if (currTime > AnimLen) {
            hit.SetNormalizedTime(0.3f);
            anim->CrossFade("Hit");
        }
        receive = false;
        endShoot = true;
    }
    if (endShoot && !anim->IsPlaying("Hit")) endShoot = false;
    if (!receive && !endShoot && !FirstAction) {
        logic.agent->SetEnabled(true);
        logic.free = true;
    }
}

}  // namespace game
