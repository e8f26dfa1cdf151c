/*
 * Runs two timers. The first draws a projectile type at random intervals, and drawing type 0 opens
 * a burst; the second spaces the shots of an open burst until its random count is reached. Draw
 * and Shoot share `BulletType`, the index into `Bullets`.
 */
#include "game/level/CopterLogic.h"

#include "engine/core/World.h"

namespace game {

void CopterLogic::Describe(engine::Type<CopterLogic>& t) {
    t.field("Spawners", &CopterLogic::Spawners);
    t.field("Bullets", &CopterLogic::Bullets);
    t.field("RandomSpawnerTime", &CopterLogic::RandomSpawnerTime);
    t.field("MaxTime", &CopterLogic::MaxTime);
    t.field("delayingTime", &CopterLogic::delayingTime);
    t.field("BulletType", &CopterLogic::BulletType);
    t.field("countBullets", &CopterLogic::countBullets);
    t.field("MaxBullets", &CopterLogic::MaxBullets);
    t.field("OrderSpawn", &CopterLogic::OrderSpawn);
    t.field("SpawnRockets", &CopterLogic::SpawnRockets);
}

void CopterLogic::Start() {
    // Replaces any value set through the fields, so the first draw comes at a random time.
    MaxTime = float(world().random().Int(5, 9));
    MaxBullets = world().random().Int(1, 3);
}

void CopterLogic::Update() {
    const float dt = world().time().deltaTime;
    RandomSpawnerTime += dt;
    if (MaxTime <= RandomSpawnerTime) Draw();
    if (!SpawnRockets) return;
    // Runs only during a burst and restarts from zero after each shot, so the first shot also
    // waits a full interval.
    delayingTime += dt;
    if (delayingTime < kShotInterval) return;
    Shoot();
    if (countBullets >= MaxBullets) {
        SpawnRockets = false;
        countBullets = 0;
        MaxBullets = world().random().Int(1, 3);
    }
    delayingTime = 0;
}

void CopterLogic::Draw() {
    if (Bullets.empty()) throw engine::SceneFault("Bullets holds no projectile template");
    // The upper bound is the last valid index; an empty list would give -1, hence the check above.
    BulletType = world().random().Int(0, int(Bullets.size()) - 1);
    if (BulletType == 0) SpawnRockets = true;
    MaxTime = float(world().random().Int(2, 4));
    RandomSpawnerTime = 0;
}

void CopterLogic::Shoot() {
    if (Spawners.size() < 2) throw engine::SceneFault("Spawners needs two launch points");
    countBullets += 1;
    // Alternates between the first two launch points: 0 becomes 1, and 1 becomes 0 because 2
    // exceeds 1.
    OrderSpawn = OrderSpawn + 1 > 1 ? 0 : OrderSpawn + 1;
    engine::Transform& from = Spawners[size_t(OrderSpawn)]->transform();
    world().Instantiate(Bullets[size_t(BulletType)], from.position(), from.rotation());
}

}  // namespace game
