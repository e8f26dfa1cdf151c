/*
 * Measures the distance to the active rig in LateUpdate and, when it is short enough and no period
 * is running, starts a sequence that clones at most once and then waits.
 */
#include "game/zombies/Spawner.h"

#include <glm/geometric.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "game/level/StageManager.h"

namespace game {

void Spawner::Describe(engine::Type<Spawner>& t) {
    t.field("myPrefab1", &Spawner::myPrefab1);
    t.field("myPrefab2", &Spawner::myPrefab2);
    t.field("myPrefab3", &Spawner::myPrefab3);
    t.field("delay", &Spawner::delay);
    t.field("toSpawn", &Spawner::toSpawn);
    t.field("distance", &Spawner::distance);
    t.sequence("Spawn", &Spawner::Spawn);
    t.looksUp("StageManager");
}

void Spawner::LateUpdate() {
    engine::GameObject* stage = world().Find("StageManager");
    if (!stage) throw engine::SceneFault("no active object named \"StageManager\"");
    const engine::ObjectRef& rig = stage->RequireComponent<StageManager>().ActivePlayer;
    distance = glm::distance(transform().position(), rig->transform().position());
    if (distance < kReach && !spawning_) {
        spawning_ = true;
        StartSequence("Spawn");
    }
}

engine::Sequence Spawner::Spawn() {
    spawning_ = true;
    // Both ends are included: a `toSpawn` of 3 draws 0 to 2, while with 5 the draws 3 and 4 fail
    // the check below.
    const int draw = world().random().Int(0, toSpawn - 1);
    spawnOption_ = draw + 1;
    const engine::TemplateRef* prefabs[] = {&myPrefab1, &myPrefab2, &myPrefab3};
    if (draw >= 0 && draw <= 2)
        world().Instantiate(*prefabs[draw], transform().position(), glm::quat(1, 0, 0, 0));
    co_await engine::Seconds(delay);
    // Cleared only after the wait, so the next LateUpdate that finds the rig in reach starts a new
    // period.
    spawning_ = false;
}

}  // namespace game
