// The zombie's hit reaction and dormancy. The gun raises `receive` on each hit; in the next
// frame this component stops the zombie and plays its "Hit" clip (waking it first if it lay
// dormant), and frees it again once the clip has ended. It sits beside ZombieLogic; an
// instance with `collisions` set only points a collider object at its zombie.
#pragma once

#include "engine/anim/Animation.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Registry.h"

namespace game {

class ZombieLogic;

class ZombieLife : public engine::Behaviour {
  public:
    static void Describe(engine::Type<ZombieLife>& t);

    bool receive = false;  // hit flag: a shot landed since the last frame
    bool endShoot = false;
    bool collisions = false;
    bool FirstAction = false;  // dormant until the first hit
    bool SledgeHammer = false;
    bool BigZombie = false;  // the final boss shows no hit reaction
    bool cap = false;
    engine::ComponentRef<engine::Animation> anim;
    float AnimLen = 0;
    float currTime = 0;
    float bullets = 0;  // hits taken
    float resetPoseTime = 0;
    engine::ObjectRef Zombie;  // the object that carries ZombieLogic and this component

    void Start() override;
    void Update() override;

  private:
    engine::ComponentRef<ZombieLogic> logic_;  // the ZombieLogic beside it
};

}  // namespace game
