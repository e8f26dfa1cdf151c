/*
 * Start schedules the removal, Update carries the projectile forward, and a collision adds an
 * effect without ending the flight, so one projectile can burst at several targets.
 */
#include "game/level/CopterBulletsExplosions.h"

#include "engine/core/World.h"
#include "engine/physics/Collider.h"

namespace game {

void CopterBulletsExplosions::Describe(engine::Type<CopterBulletsExplosions>& t) {
    t.field("ExploPref", &CopterBulletsExplosions::ExploPref);
}

void CopterBulletsExplosions::Start() {
    world().Destroy(gameObject(), kLifetime);
}

void CopterBulletsExplosions::Update() {
    engine::Transform& t = transform();
    // A 0.02 s frame moves it 300 x 0.02 = 6 units.
    t.SetPosition(t.position() + t.forward() * (kSpeed * world().time().deltaTime));
}

void CopterBulletsExplosions::OnCollisionEnter(const engine::Collision& collision) {
    const engine::GameObject* other = collision.gameObject;
    if (!other || !(other->CompareTag("Enemy") || other->CompareTag("Explos"))) return;
    // The effect is placed at the first contact point, so a collision without contacts makes none.
    if (collision.contacts.empty()) return;
    world().Instantiate(ExploPref, collision.contacts.front().point, transform().rotation());
}

}  // namespace game
