#include "game/zombies/FinalBossLife.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "game/level/StageManager.h"
#include "game/zombies/ZombieLogic.h"

namespace game {

void FinalBossLife::Describe(engine::Type<FinalBossLife>& t) {
    t.field("Objectives", &FinalBossLife::Objectives);
    t.field("FinalObjective", &FinalBossLife::FinalObjective);
    t.looksUp("Objectives");
}

namespace {

std::string TextOf(const engine::GameObject& o) {
    return o.name() + " (GameObject)";
}

}  // namespace

void FinalBossLife::Start() {
    Objectives = world().Find("Objectives");
    if (!Objectives) {
        // The player closed the panel before the boss came: the level controller still holds
        // the active rig's panel.
        if (engine::GameObject* stage = world().Find("StageManager"))
            Objectives = stage->RequireComponent<StageManager>().Objectives;
    }
    if (!Objectives) throw engine::SceneFault("no objectives panel \"Objectives\"");
    Log(TextOf(*Objectives));
    engine::Transform* message = Objectives->transform().Find("EndGame");
    if (!message) throw engine::SceneFault("\"Objectives\" has no child \"EndGame\"");
    FinalObjective = &message->gameObject();
    Log(TextOf(*FinalObjective));
    logic_ = &RequireComponent<ZombieLogic>();
}

void FinalBossLife::Update() {
    if (logic_->life > 0) return;
    Log("end game");
    FinalObjective->SetActive(true);
    Objectives->SetActive(true);  // a closed panel would hide the message
}

}  // namespace game
