/*
 * Two engine callbacks share ExploPrefab: the trigger path places a clone at the object's own
 * position, the collision path at the first reported contact point. The collision path also starts
 * ResetCollider, which waits kResetSeconds and then enables the box collider.
 */
#include "game/level/TriggererExplosion.h"

#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"

namespace game {

void TriggererExplosion::Describe(engine::Type<TriggererExplosion>& t) {
    t.field("ExploPrefab", &TriggererExplosion::ExploPrefab);
    t.field("Field", &TriggererExplosion::Field);
    t.sequence("ResetCollider", &TriggererExplosion::ResetCollider);
}

void TriggererExplosion::OnTriggerEnter(engine::Collider& other) {
    if (!other.gameObject().CompareTag("Axe")) return;
    world().Instantiate(ExploPrefab, transform().position(), transform().rotation());
    if (!Field) world().Destroy(gameObject());
}

// The solid path never uses the object up, whatever Field says.
void TriggererExplosion::OnCollisionEnter(const engine::Collision& collision) {
    if (!collision.gameObject || !collision.gameObject->CompareTag("Axe")) return;
    if (collision.contacts.empty()) return;
    const glm::vec3 point = collision.contacts.front().point;
    // With Field set, the collider goes off before the clone is made, and the sequence started
    // below brings it back. Without Field it stays on throughout.
    if (Field) RequireComponent<engine::BoxCollider>().SetEnabled(false);
    world().Instantiate(ExploPrefab, point, transform().rotation());
    StartSequence("ResetCollider");
}

engine::Sequence TriggererExplosion::ResetCollider() {
    co_await engine::Seconds(kResetSeconds);
    RequireComponent<engine::BoxCollider>().SetEnabled(true);
}

}  // namespace game
