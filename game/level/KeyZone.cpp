/*
 * Takes the base entrance from the player's entry to the blast. The zone takes the rig from the
 * controller on start, and its trigger calls then choose between showing a hint and starting the
 * countdown. The countdown is a timed sequence that switches the trigger objects and fires the
 * explosion, and it starts a second sequence that later makes the stones harmless. Both sequences
 * reach the scene through the zone's references, so the ones they use must be set.
 */
#include "game/level/KeyZone.h"

#include <string>

#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/level/Explosion.h"
#include "game/level/KeyItems.h"
#include "game/level/StageManager.h"

namespace game {

void KeyZone::Describe(engine::Type<KeyZone>& t) {
    t.field("StageManager", &KeyZone::StageManager);
    t.field("ActivePlayer", &KeyZone::ActivePlayer);
    t.field("BaseEntrance", &KeyZone::BaseEntrance);
    t.field("TrigerObject1", &KeyZone::TrigerObject1);
    t.field("TrigerObject2", &KeyZone::TrigerObject2);
    t.field("TrigerObject3", &KeyZone::TrigerObject3);
    t.field("TrigerObject4", &KeyZone::TrigerObject4);
    t.field("TrigerObject5", &KeyZone::TrigerObject5);
    t.field("TrigerObject6", &KeyZone::TrigerObject6);
    t.field("TrigerObject7", &KeyZone::TrigerObject7);
    t.field("TrigerObject8", &KeyZone::TrigerObject8);
    // StartSequence() below asks for both sequences by these strings, so a renamed one must change
    // in both places.
    t.sequence("BaseEntranceCounter", &KeyZone::BaseEntranceCounter);
    t.sequence("removeBigHurtTag", &KeyZone::removeBigHurtTag);
    t.looksUp("StageManager");
}

void KeyZone::Start() {
    game::StageManager& stage = FindStageManager(world());
    StageManager = &stage.gameObject();
    // Copied once, so the controller must have chosen its rig before this zone starts.
    ActivePlayer = stage.ActivePlayer;
}

bool KeyZone::IsPlayer(engine::Collider& other) const {
    return BaseEntrance && other.gameObject().CompareTag("Player");
}

engine::GameObject& KeyZone::RigChild(const char* path) const {
    return ActivePlayer.Require().transform().Require(path).gameObject();
}

void KeyZone::OnTriggerEnter(engine::Collider& other) {
    if (!IsPlayer(other)) return;
    // The explosives are looked up on the active rig's root, where KeyItems sits, not on the
    // collider that entered.
    if (!ActivePlayer->RequireComponent<KeyItems>().Explosives) {
        RigChild("Objectives/BaseEntranceInfo").SetActive(true);
        return;
    }
    // Off at once, so the countdown can start only once.
    RequireComponent<engine::BoxCollider>().SetEnabled(false);
    TrigerObject6->SetActive(true);
    StartSequence("BaseEntranceCounter");
}

// Hides the hint without asking whether it was shown.
void KeyZone::OnTriggerExit(engine::Collider& other) {
    if (!IsPlayer(other)) return;
    RigChild("Objectives/BaseEntranceInfo").SetActive(false);
}

// Seconds from the entry: messages at 0 and 1, the numbers 10 to 1 at 2 to 11, panel hidden at 12,
// blast at 14.
engine::Sequence KeyZone::BaseEntranceCounter() {
    engine::GameObject& counter = RigChild("Objectives/BaseEntranceCounter");
    counter.SetActive(true);
    TrigerObject2->SetActive(false);
    // Text and panel are held as refs because they are used again after the waits, when a plain
    // reference could not tell that its object had gone.
    engine::ComponentRef<engine::Text> text(
        &counter.transform().Require("Text").gameObject().RequireComponent<engine::Text>());
    engine::ObjectRef panel(&counter);

    text->SetText("Explosives Fired");
    co_await engine::Seconds(1);
    text->SetText("RUN !!!!");
    co_await engine::Seconds(1);
    panel->RequireComponent<engine::RectTransform>().SetSize({20, 20});
    for (int left = 10; left >= 1; --left) {
        text->SetText(std::to_string(left));
        co_await engine::Seconds(1);
    }
    panel->SetActive(false);
    co_await engine::Seconds(2);

    // The blast. The stones go under physics before the blast pushes them, so it throws them.
    panel->SetActive(false);
    TrigerObject6->SetActive(false);
    TrigerObject1->SetActive(true);
    TrigerObject3->SetActive(true);
    TrigerObject7->SetActive(true);
    // Runs beside this sequence, so its wait counts from the blast and ends about 19 seconds after
    // the entry.
    StartSequence("removeBigHurtTag");
    for (engine::Transform* stone : TrigerObject4->transform().children())
        stone->gameObject().RequireComponent<engine::Rigidbody>().isKinematic = false;
    TrigerObject3->RequireComponent<Explosion>().ExplosionFired();
    TrigerObject5->SetActive(true);
}

engine::Sequence KeyZone::removeBigHurtTag() {
    co_await engine::Seconds(kUntagSeconds);
    // The children are read after the wait, so only stones still directly under the holder lose
    // the tag.
    for (engine::Transform* stone : TrigerObject4->transform().children())
        stone->gameObject().SetTag("Untagged");
}

}  // namespace game
