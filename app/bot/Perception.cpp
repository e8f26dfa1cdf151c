#include "app/bot/Perception.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsScene.h"
#include "engine/render/Camera.h"
#include "engine/ui/Screen.h"
#include "engine/xr/XR.h"
#include "game/level/KeyItemAdd.h"
#include "game/level/KeyItems.h"
#include "game/level/KeyZone.h"
#include "game/level/PowerUp.h"
#include "game/level/StageManager.h"
#include "game/player/MyShooting.h"
#include "game/player/PlayerHealth.h"
#include "game/zombies/ZombieLife.h"
#include "game/zombies/ZombieLogic.h"

namespace app::bot {

namespace {

constexpr float kHurtHealth = 60;    // below this a health pick-up near the way is taken
constexpr float kPickupDetour = 30;  // ...when it lengthens the way by no more than this
constexpr float kNeedyDetour = 80;   // ...or this, when health or magazines run low
constexpr float kKeenDetour = 160;   // ...or this for ammunition, by a bot keen on it
constexpr int kKeenLow = 250;        // bullets in all, in and out of the gun, that are low
constexpr int kKeenHurt = 20;        // ...unless health is lower still
constexpr float kRetreat = 45;       // how far from the gate the bot waits for the blast
constexpr double kStonesSettle = 6;  // after the blast, until the stones are harmless
constexpr float kBossDistance = 22;  // the bot keeps this far from the boss's hammer

}  // namespace

engine::GameObject* Child(engine::GameObject* root, const char* path) {
    if (!root) return nullptr;
    engine::Transform* t = root->transform().Find(path);
    return t ? &t->gameObject() : nullptr;
}

bool Showing(engine::GameObject* root, const char* path) {
    engine::GameObject* o = Child(root, path);
    return o && o->activeInHierarchy();
}

float Flat(glm::vec3 a, glm::vec3 b) {
    return glm::distance(glm::vec2(a.x, a.z), glm::vec2(b.x, b.z));
}

game::StageManager* StageOf(engine::World& world) {
    engine::GameObject* o = world.Find("StageManager");
    return o ? o->GetComponent<game::StageManager>() : nullptr;
}

engine::GameObject* ActiveRig(engine::World& world) {
    game::StageManager* stage = StageOf(world);
    return stage ? stage->ActivePlayer.get() : nullptr;
}

game::KeyZone* EntranceZone(engine::World& world) {
    game::StageManager* stage = StageOf(world);
    if (!stage || !stage->KeyZones) return nullptr;
    for (engine::Transform* t : stage->KeyZones->transform().children())
        if (auto* zone = t->gameObject().GetComponent<game::KeyZone>(); zone && zone->BaseEntrance)
            return zone;
    return nullptr;
}

engine::GameObject* Boss(engine::World& world) {
    engine::GameObject* root = world.Find("BigZombie");
    if (!root || root->transform().children().empty()) return nullptr;
    engine::GameObject& body = root->transform().children().front()->gameObject();
    return body.GetComponent<game::ZombieLogic>() ? &body : nullptr;
}

bool Dormant(engine::GameObject& zombie) {
    auto* life = zombie.GetComponent<game::ZombieLife>();
    auto* logic = zombie.GetComponent<game::ZombieLogic>();
    return life && logic && life->FirstAction && !logic->firstAction;
}

engine::Component* TouchGun(engine::GameObject& rig) {
    engine::Component* gun = rig.GetComponent("Shooting");
    return gun && gun->enabled() ? gun : nullptr;
}

int GunField(engine::Component& gun, const char* name) {
    const int* value = engine::FieldOf<int>(gun, name);
    return value ? *value : 0;
}

const std::vector<Candidate>& Perception::Candidates(engine::World& world, glm::vec3 eye) {
    candidates_.clear();
    const double now = world.time().time;
    auto consider = [&](engine::GameObject* o, float range) {
        auto* zombie = o->GetComponent<game::ZombieLogic>();
        if (!zombie || zombie->Dead || zombie->life <= 0 || Dormant(*o)) return;
        if (Ignored(*o, now)) return;
        const float d = glm::distance(eye, o->transform().position());
        if (d > range) return;
        candidates_.push_back({o, zombie, d});
    };
    for (engine::GameObject* o : Tagged(world, "Enemy")) consider(o, kThreatRange);
    if (engine::GameObject* boss = Boss(world)) consider(boss, 4 * kThreatRange);
    return candidates_;
}

bool Perception::Visible(engine::World& world, glm::vec3 eye, engine::GameObject& target) const {
    auto* physics = world.FindService<engine::PhysicsScene>();
    if (!physics) return false;
    const glm::vec3 aim = target.transform().TransformPoint({0, 1, 0});
    const float d = glm::distance(eye, aim);
    if (d < 1e-3f) return false;
    auto hit = physics->Raycast(eye, (aim - eye) / d, d + 2.f);
    return hit && hit->gameObject == &target;
}

bool Perception::InView(engine::World& world, engine::GameObject& camera,
                        engine::GameObject& target) const {
    const auto* lens = camera.GetComponent<engine::Camera>();
    const float tanV = std::tan(glm::radians(lens ? lens->fieldOfView : 60.f) * 0.5f);
    const glm::vec2 size = world.Service<engine::Screen>().size();
    float aspect = size.y > 0 ? size.x / size.y : 1.f;
    // In the headset each eye has half the screen.
    if (auto* xr = world.FindService<engine::XR>(); xr && xr->enabled()) aspect *= 0.5f;
    const glm::vec3 aim = target.transform().TransformPoint({0, 1, 0});
    const glm::vec3 local =
        glm::inverse(camera.transform().rotation()) * (aim - camera.transform().position());
    if (local.z <= 0.05f) return false;
    return std::fabs(local.x) <= local.z * tanV * aspect && std::fabs(local.y) <= local.z * tanV;
}

void Perception::Ignore(engine::GameObject& zombie, double until) {
    ignored_.emplace_back(&zombie, until);
}

bool Perception::Ignored(const engine::GameObject& zombie, double now) const {
    for (auto& [skipped, until] : ignored_)
        if (skipped == &zombie && now < until) return true;
    return false;
}

std::vector<engine::GameObject*>& Perception::Tagged(engine::World& world, const char* tag) {
    world.FindAllWithTag(tag, tagged_);
    return tagged_;
}

bool Perception::Goal(engine::World& world, engine::GameObject& rig, const AutoplayResult& seen,
                      bool* infoRead, glm::vec3* where, bool keen) {
    const glm::vec3 me = rig.transform().position();
    game::KeyZone* zone = EntranceZone(world);
    const glm::vec3 gate = zone ? zone->transform().position() : glm::vec3(0, 0, 200);
    auto nearest = [&](const char* tag, auto&& wanted, float range) -> engine::GameObject* {
        engine::GameObject* best = nullptr;
        float bestDistance = range;
        for (engine::GameObject* o : Tagged(world, tag)) {
            if (!wanted(*o)) continue;
            const float d = Flat(me, o->transform().position());
            if (d < bestDistance) {
                bestDistance = d;
                best = o;
            }
        }
        return best;
    };
    auto go = [&](engine::GameObject* o) {
        *where = o->transform().position();
        return true;
    };

    if (seen.blastAt >= 0) {
        // After the blast: wait for the stones to come to rest, then come into sight of the
        // boss and keep off its hammer.
        if (world.time().time - seen.blastAt < kStonesSettle) return false;
        engine::GameObject* boss = Boss(world);
        if (!boss) return false;
        const glm::vec3 at = boss->transform().position();
        if (Flat(me, at) < kBossDistance) return false;
        *where = at;
        return true;
    }
    if (seen.countdownAt >= 0) {
        glm::vec3 away = me - gate;
        away.y = 0;
        if (glm::length(away) >= kRetreat) return false;
        away = glm::length(away) > 1 ? glm::normalize(away) : glm::vec3(0, 0, -1);
        *where = gate + away * (kRetreat + 5);
        return true;
    }

    // The errand: an info point first, then the explosives, then the gate.
    engine::GameObject* errand = nullptr;
    glm::vec3 errandAt = gate;
    if (!*infoRead) {
        // The info points come out a second after the panel first closes.
        game::StageManager* stage = StageOf(world);
        if (stage && stage->Infos && !stage->Infos->activeSelf()) return false;
        errand = nearest(
            "Info", [](auto&) { return true; }, 200);
        if (!errand) *infoRead = true;
    }
    auto* items = rig.GetComponent<game::KeyItems>();
    if (!errand && items && !items->Explosives) {
        auto explosives = [](engine::GameObject& o) {
            auto* item = o.GetComponent<game::KeyItemAdd>();
            return item && item->explosives;
        };
        errand = nearest("KeyItem", explosives, 1e6f);
    }
    if (errand) errandAt = errand->transform().position();
    if (!errand && !zone) return false;

    // A pick-up on the way, when hurt or short of magazines: one that lengthens the walk to the
    // errand by little, or by more when health or magazines run low.
    auto* health = rig.GetComponent<game::PlayerHealth>();
    auto* gun = rig.GetComponent<game::MyShooting>();
    const bool touch = TouchGun(rig) != nullptr;
    const int hp = health ? health->healthCount : 100;
    const bool hurt = health && hp < kHurtHealth && hp < health->maxHealth;
    const bool short_ = !touch && gun && gun->magazinesCount < gun->maxMagazines;
    const bool low = hp < 30 || (short_ && gun->magazinesCount <= 1);
    const float budget = low ? kNeedyDetour : kPickupDetour;
    // Keen: short of bullets in all, ammunition first and from further away.
    const bool keenLow =
        keen && short_ &&
        gun->BulletsCount + gun->magazinesCount * game::MyShooting::kMagazineBullets < kKeenLow &&
        hp >= kKeenHurt;
    if (hurt || short_) {
        const float direct = Flat(me, errandAt);
        engine::GameObject* best = nullptr;
        float bestRank = 1e9f;
        for (engine::GameObject* o : Tagged(world, "PowerUp")) {
            auto* p = o->GetComponent<game::PowerUp>();
            if (!p || !(p->ammo ? short_ : hurt && !keenLow)) continue;
            const glm::vec3 at = o->transform().position();
            const float detour = Flat(me, at) + Flat(at, errandAt) - direct;
            // In need, the keen bot takes the nearest within the detour it allows.
            const float rank = keen && (low || keenLow) ? Flat(me, at) : detour;
            if (detour < (keenLow ? kKeenDetour : budget) && rank < bestRank) {
                bestRank = rank;
                best = o;
            }
        }
        if (best) return go(best);
    }
    if (errand) return go(errand);
    *where = gate;
    return true;
}

}  // namespace app::bot
