// A key zone under the controller's "KeyZones". The base entrance is the only one that acts:
// without explosives it shows a hint on the objectives panel while the player stands in it;
// with them it runs the firing countdown once and, 14 seconds after the entry, blows the
// entrance open. Each trigger object has one role at the countdown or the blast (below); the
// stones under TrigerObject4 hurt ("BigHurt") for 5 seconds after the blast.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Registry.h"
#include "engine/core/Sequence.h"

namespace game {

class KeyZone : public engine::Behaviour {
  public:
    static void Describe(engine::Type<KeyZone>& t);

    static constexpr double kUntagSeconds = 5;

    engine::ObjectRef StageManager;  // found on start
    engine::ObjectRef ActivePlayer;  // copied on start from the controller
    bool BaseEntrance = false;
    engine::ObjectRef TrigerObject1;  // on at the blast
    engine::ObjectRef TrigerObject2;  // off when the countdown starts
    engine::ObjectRef TrigerObject3;  // on at the blast; its Explosion is fired
    engine::ObjectRef TrigerObject4;  // holds the stones as direct children
    engine::ObjectRef TrigerObject5;  // on at the blast, last
    engine::ObjectRef TrigerObject6;  // on for the countdown, off at the blast
    engine::ObjectRef TrigerObject7;  // on at the blast
    engine::ObjectRef TrigerObject8;  // the countdown leaves it alone

    void Start() override;
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;

    engine::Sequence BaseEntranceCounter();
    engine::Sequence removeBigHurtTag();

  private:
    engine::GameObject& RigChild(const char* path) const;
    bool IsPlayer(engine::Collider& other) const;
};

}  // namespace game
