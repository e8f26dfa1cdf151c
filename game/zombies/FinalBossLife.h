// On the boss: once its life is gone, shows the end-game message, the child "EndGame" of the
// active rig's objectives panel "Objectives" (opening the panel if the player had closed it).
// It shows it again every frame until the dead boss is removed.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Registry.h"

namespace game {

class ZombieLogic;

class FinalBossLife : public engine::Behaviour {
  public:
    static void Describe(engine::Type<FinalBossLife>& t);

    engine::ObjectRef Objectives;
    engine::ObjectRef FinalObjective;  // "EndGame" under Objectives

    void Start() override;
    void Update() override;

  private:
    engine::ComponentRef<ZombieLogic> logic_;
};

}  // namespace game
