/*
 * Measures the distance to the active player on each LateUpdate and switches the target object by
 * comparing it with a limit.
 */
#include "game/level/DistanceDeactivator.h"

#include <glm/geometric.hpp>

#include "engine/core/World.h"
#include "game/level/StageManager.h"

namespace game {

void DistanceDeactivator::Describe(engine::Type<DistanceDeactivator>& t) {
    t.field("distance", &DistanceDeactivator::distance);
    t.field("ObjectToDeactivate", &DistanceDeactivator::ObjectToDeactivate);
    t.field("activeDistance", &DistanceDeactivator::activeDistance);
    t.looksUp("StageManager");
}

void DistanceDeactivator::LateUpdate() {
    engine::GameObject* stage = world().Find("StageManager");
    if (!stage) throw engine::SceneFault("no active object named \"StageManager\"");
    const engine::ObjectRef& player = stage->RequireComponent<StageManager>().ActivePlayer;
    distance = glm::distance(transform().position(), player->transform().position());
    // The comparison is strict: with activeDistance 50, a distance of 49.9 keeps the object on and
    // exactly 50 turns it off. An activeDistance of 0 keeps it off at any distance.
    ObjectToDeactivate->SetActive(distance < activeDistance);
}

}  // namespace game
