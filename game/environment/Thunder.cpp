/*
 * Follows a player object taken once from the StageManager, moving only on some frames to save
 * work between them.
 */
#include "game/environment/Thunder.h"

#include "engine/core/GameObject.h"
#include "engine/core/SceneFault.h"
#include "engine/core/World.h"
#include "game/level/StageManager.h"

namespace game {

void Thunder::Describe(engine::Type<Thunder>& t) {
    t.field("Player", &Thunder::Player);
    t.looksUp("StageManager");
}

void Thunder::Start() {
    engine::GameObject* stage = world().Find("StageManager");
    if (!stage) throw engine::SceneFault("no active object named \"StageManager\"");
    // Read a single time, so ActivePlayer must already be set when this runs.
    Player = stage->RequireComponent<StageManager>().ActivePlayer;
}

void Thunder::LateUpdate() {
    // Calls one to nine count up and return; the tenth resets the counter and moves.
    if (++updateCounter < 10) return;
    updateCounter = 0;
    glm::vec3 under = Player->transform().position();
    engine::Transform& self = transform();
    self.SetPosition({under.x, self.position().y, under.z});
}

}  // namespace game
