// ZombieLogic's death: once life is gone the zombie silences its strike and body volumes,
// cries, falls in one of its death clips and is removed on the first frame after more than
// five seconds.
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "game/zombies/ZombieLife.h"
#include "game/zombies/ZombieLogic.h"

namespace game {

void ZombieLogic::OnTriggerEnter(engine::Collider& other) {
    const engine::GameObject& o = other.gameObject();
    if (o.CompareTag("Axe") || o.CompareTag("Rocket")) life = 0;
}

bool ZombieLogic::DeathStep() {
    if (!DeathCap) {
        free = false;
        Dead = true;
        RequireComponent<ZombieLife>().SetEnabled(false);
        Entry(KickColliders, 0, "KickColliders")->SetActive(false);
        Entry(KickColliders, 1, "KickColliders")->SetActive(false);
        for (const engine::ObjectRef& body : ZombieColliders) body->SetActive(false);
        engine::AudioSource& voice = OwnVoice();
        voice.Stop();
        voice.loop = false;
        voice.clip = ZombieDead;
        voice.Play();
        DeathRandom_ = world().random().Int(0, 2);
        static constexpr const char* kDeathClips[] = {"Death01", "Death22", "Death11"};
        anim->CrossFade(BigZombie ? "Death01" : kDeathClips[DeathRandom_]);
        agent->speed = 0;
        DeathCap = true;
    }
    // The check comes before the addition, so the frame of death counts too.
    if (AnimSDeathTime_ > 5) {
        world().DestroyImmediate(gameObject());
        return true;
    }
    AnimSDeathTime_ += world().time().deltaTime;
    return false;
}

}  // namespace game
