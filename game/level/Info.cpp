#include "game/level/Info.h"

#include <string>

#include "engine/core/World.h"
#include "game/level/StageManager.h"

namespace game {

void Info::Describe(engine::Type<Info>& t) {
    t.field("testInfo", &Info::testInfo);
    t.field("FindBase", &Info::FindBase);
    t.field("Objectives", &Info::Objectives);
    t.method("showInfo", &Info::showInfo);
    t.looksUp("StageManager");
}

void Info::showInfo() {
    Objectives = FindStageManager(world()).Objectives;
    engine::GameObject& panel = Objectives.Require();
    panel.SetActive(true);
    Log("Show Info");
    // A point with neither flag only opens the panel, with whatever it already shows.
    const char* message = FindBase ? "FindBase" : testInfo ? "Test" : nullptr;
    if (message) {
        Log(message);
        Log(panel.name() + " (GameObject)");
        engine::Transform* child = &panel.transform().Require(message);
        Log(child->gameObject().name() + " (GameObject)");
        child->gameObject().SetActive(true);
    }
    // The point is its parent: the holder with this collider under it.
    engine::Transform* point = transform().parent();
    if (!point) throw engine::SceneFault("an info point needs a parent holder to remove");
    world().Destroy(point->gameObject());
}

}  // namespace game
