#include "app/Autoplay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "app/Play.h"
#include "engine/bundles/Bundles.h"
#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/loading/SceneLoader.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsScene.h"
#include "engine/render/QualitySettings.h"
#include "engine/terrain/Terrain.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "engine/xr/HeadPose.h"
#include "engine/xr/XR.h"
#include "game/level/KeyItemAdd.h"
#include "game/level/KeyItems.h"
#include "game/level/KeyZone.h"
#include "game/level/PowerUp.h"
#include "game/level/StageManager.h"
#include "game/player/MoveScript.h"
#include "game/player/MyShooting.h"
#include "game/player/PlayerHealth.h"
#include "game/zombies/ZombieLife.h"
#include "game/zombies/ZombieLogic.h"

namespace app {

namespace {

constexpr double kReadingSeconds = 1.5;  // a person reads the panel before closing it
constexpr double kButtonPatience = 8;    // gives up on a button that does not respond
constexpr float kTurnRate = 240;         // degrees per second a head turns at most
constexpr float kThreatRange = 60;       // zombies further off are left to come nearer
constexpr float kAimTolerance = 2.5f;    // degrees off the zombie at which the touch fires
constexpr float kEyeHeight = 2.4f;       // of the head over the ground
constexpr float kHurtHealth = 60;        // below this a health pick-up near the way is taken
constexpr float kPickupDetour = 30;      // ...when it lengthens the way by no more than this
constexpr float kNeedyDetour = 80;       // ...or this, when health or magazines run low
constexpr float kRetreat = 45;           // how far from the gate the bot waits for the blast
constexpr double kStonesSettle = 6;      // after the blast, until the stones are harmless
constexpr float kBossDistance = 22;      // the bot keeps this far from the boss's hammer
constexpr double kMissPatience = 4;      // seconds aimed at a zombie that loses no life
constexpr double kIgnoreSeconds = 10;    // ...before it is left alone this long
constexpr double kMenuPause = 1.5;       // seconds in the menu after the run, for its picture
constexpr double kClickPause = 0.6;      // between two clicks in the menu

float Wrap(float degrees) {
    degrees = std::fmod(degrees + 180.f, 360.f);
    if (degrees < 0) degrees += 360.f;
    return degrees - 180.f;
}

float Approach(float from, float to, float step) {
    float d = Wrap(to - from);
    return from + std::clamp(d, -step, step);
}

float Flat(glm::vec3 a, glm::vec3 b) {
    return glm::distance(glm::vec2(a.x, a.z), glm::vec2(b.x, b.z));
}

engine::GameObject* Child(engine::GameObject* root, const char* path) {
    if (!root) return nullptr;
    engine::Transform* t = root->transform().Find(path);
    return t ? &t->gameObject() : nullptr;
}

bool Showing(engine::GameObject* root, const char* path) {
    engine::GameObject* o = Child(root, path);
    return o && o->activeInHierarchy();
}

game::StageManager* StageOf(engine::World& world) {
    engine::GameObject* o = world.Find("StageManager");
    return o ? o->GetComponent<game::StageManager>() : nullptr;
}

// The base-entrance zone, whether or not the key zones are out yet.
game::KeyZone* EntranceZone(engine::World& world) {
    game::StageManager* stage = StageOf(world);
    if (!stage || !stage->KeyZones) return nullptr;
    for (engine::Transform* t : stage->KeyZones->transform().children())
        if (auto* zone = t->gameObject().GetComponent<game::KeyZone>(); zone && zone->BaseEntrance)
            return zone;
    return nullptr;
}

// The boss's body (the zombie under the root "BigZombie"), while it is in the level.
engine::GameObject* Boss(engine::World& world) {
    engine::GameObject* root = world.Find("BigZombie");
    if (!root || root->transform().children().empty()) return nullptr;
    engine::GameObject& body = root->transform().children().front()->gameObject();
    return body.GetComponent<game::ZombieLogic>() ? &body : nullptr;
}

// A zombie that sleeps until it is shot does no harm: the bot lets it lie.
bool Dormant(engine::GameObject& zombie) {
    auto* life = zombie.GetComponent<game::ZombieLife>();
    auto* logic = zombie.GetComponent<game::ZombieLogic>();
    return life && logic && life->FirstAction && !logic->firstAction;
}

// The touch gun of the joystick rig, known by its registered name and its fields.
engine::Component* TouchGun(engine::GameObject& rig) {
    engine::Component* gun = rig.GetComponent("Shooting");
    return gun && gun->enabled() ? gun : nullptr;
}

int GunField(engine::Component& gun, const char* name) {
    const int* value = engine::FieldOf<int>(gun, name);
    return value ? *value : 0;
}

}  // namespace

const char* StageName(Stage stage) {
    switch (stage) {
        case Stage::Menu:
            return "menu";
        case Stage::Level:
            return "level";
        case Stage::Explosives:
            return "explosives";
        case Stage::Blast:
            return "blast";
        case Stage::Boss:
            return "boss";
        case Stage::Won:
            return "won";
    }
    return "menu";
}

AutoplayBot::AutoplayBot(engine::World& world, MenuChoices menu) : menu_(menu) {
    head_ = &world.Service<engine::XR>().UseHeadPose<engine::ScriptedHeadPose>();
    result_.scene = world.sceneName();
    if (world.sceneName() == "start") shots_.push_back(StageName(Stage::Menu));
}

engine::GameObject* AutoplayBot::Rig(engine::World& world) const {
    game::StageManager* stage = StageOf(world);
    return stage ? stage->ActivePlayer.get() : nullptr;
}

// The zombie to shoot: the one already aimed at while it lives and can be seen, unless another
// comes much nearer; else the nearest awake one in sight (a sledgehammer counts as nearer: its
// blows cost the most; the boss counts once it is out). Null when none is near.
engine::GameObject* AutoplayBot::Threat(engine::World& world, engine::GameObject& camera) {
    const glm::vec3 eye = camera.transform().position();
    engine::GameObject* seen = nullptr;
    float seenScore = kThreatRange, keptScore = -1;
    auto consider = [&](engine::GameObject* o, float range) {
        auto* zombie = o->GetComponent<game::ZombieLogic>();
        if (!zombie || zombie->Dead || zombie->life <= 0 || Dormant(*o)) return;
        for (auto& [skipped, until] : ignored_)
            if (skipped == o && world.time().time < until) return;
        const float d = glm::distance(eye, o->transform().position());
        if (d > range || !Visible(world, eye, *o)) return;
        const float score = zombie->BigZombie ? 0.f : zombie->SledgeHammer ? d * 0.6f : d;
        if (target_ == o) keptScore = score;
        if (score < seenScore) {
            seenScore = score;
            seen = o;
        }
    };
    world.FindAllWithTag("Enemy", tagged_);
    for (engine::GameObject* o : tagged_) consider(o, kThreatRange);
    if (engine::GameObject* boss = Boss(world)) consider(boss, 4 * kThreatRange);
    if (keptScore >= 0 && seenScore > keptScore * 0.5f) seen = target_.get();
    target_ = seen;
    return seen;
}

// True when a ray from the eye to the middle of the zombie's body meets the zombie first.
bool AutoplayBot::Visible(engine::World& world, glm::vec3 eye, engine::GameObject& target) const {
    auto* physics = world.FindService<engine::PhysicsScene>();
    if (!physics) return false;
    const glm::vec3 aim = target.transform().TransformPoint({0, 1, 0});
    const float d = glm::distance(eye, aim);
    if (d < 1e-3f) return false;
    auto hit = physics->Raycast(eye, (aim - eye) / d, d + 2.f);
    return hit && hit->gameObject == &target;
}

// Turns the head (relative to the rig, which turns on its own) toward a point of the world.
void AutoplayBot::LookAt(engine::World& world, glm::vec3 point) {
    engine::GameObject* rig = Rig(world);
    engine::GameObject* camera = Child(rig, "Main Camera");
    if (!camera) return;
    glm::vec3 dir = point - camera->transform().position();
    if (glm::length(dir) < 1e-4f) return;
    dir = glm::inverse(rig->transform().rotation()) * glm::normalize(dir);
    wantYaw_ = glm::degrees(std::atan2(dir.x, dir.z));
    // A walking gaze rig turns its body a share of the head's turn in this very frame: turn the
    // head that much less, or a far zombie slips off the gaze.
    if (auto* walk = rig->GetComponent<game::MoveScript>(); walk && walk->autoMove)
        wantYaw_ /= 1.f + world.time().frameDeltaTime * game::MoveScript::kTurnRate;
    wantPitch_ = glm::degrees(-std::asin(std::clamp(dir.y, -1.f, 1.f)));
}

// Heads for a point on the ground. The gaze rig walks where it looks and keeps to the ground
// itself; the joystick rig walks along the whole view, so the bot tilts its head to follow the
// ground as a person would, looking down to go down a slope.
void AutoplayBot::WalkTo(engine::World& world, engine::GameObject& rig, glm::vec3 point) {
    engine::GameObject* camera = Child(&rig, "Main Camera");
    if (!camera) return;
    const glm::vec3 eye = camera->transform().position();
    if (joystick_) {
        const glm::vec3 body = rig.transform().position();
        float above = 0;  // how far the body floats over where it should stand
        if (engine::Terrain* ground = engine::Terrain::Active(world))
            above = body.y - ground->SampleHeight(body) - kEyeHeight;
        LookAt(world, {point.x, eye.y, point.z});
        wantPitch_ = std::clamp(glm::degrees(std::atan2(above, 4.f)), -40.f, 40.f);
        return;
    }
    LookAt(world, {point.x, eye.y, point.z});
}

// The joystick rig's hands: the stick forward with the run key, and a finger on the screen.
void AutoplayBot::Hands(engine::World& world, bool walk, bool fire) {
    auto& input = world.Service<engine::Input>();
    if (walk != stickOn_) {
        input.Push(engine::InputEvent::AxisValue("Vertical", walk ? 1.f : 0.f));
        input.Push(engine::InputEvent::Key(walk, "left shift"));
        stickOn_ = walk;
    }
    if (fire != touchOn_) {
        const glm::vec2 centre = world.Service<engine::Screen>().size() * 0.5f;
        input.Push(engine::InputEvent::Touch(
            fire ? engine::InputEvent::Type::TouchDown : engine::InputEvent::Type::TouchUp,
            centre));
        touchOn_ = fire;
        touchAt_ = world.time().time;
    }
}

void AutoplayBot::Turn(float dt) {
    const float step = kTurnRate * dt;
    yaw_ = Approach(yaw_, wantYaw_, step);
    pitch_ = std::clamp(Approach(pitch_, wantPitch_, step), -85.f, 85.f);
    head_->Set(yaw_, pitch_);
}

void AutoplayBot::EnterLevel(engine::World& world, engine::GameObject& rig) {
    rig_ = &rig;
    levelStart_ = world.time().time;
    if (result_.levelAt < 0) result_.levelAt = levelStart_;
    phase_ = Phase::Reading;
    yaw_ = pitch_ = wantYaw_ = wantPitch_ = 0;
    joystick_ = rig.GetComponent<game::MoveScript>() == nullptr;
    stickOn_ = touchOn_ = false;
    infoRead_ = false;
    panelSeenAt_ = -1;
    target_ = nullptr;
    goal_ = nullptr;
    pickups_.clear();
    ignored_.clear();
    aimed_ = nullptr;
    world.FindAllWithTag("PowerUp", tagged_);
    pickups_.assign(tagged_.begin(), tagged_.end());
    Reach(world, Stage::Level);
}

// One click at a time on whichever of the menu's buttons shows, as a person with a mouse
// would: move there, press, release on the next frame.
void AutoplayBot::Menu(engine::World& world) {
    auto& input = world.Service<engine::Input>();
    const double now = world.time().time;
    if (mouseDown_) {
        input.Push(engine::InputEvent::MouseButton(false, 0));
        mouseDown_ = false;
        nextClick_ = now + kClickPause;
        return;
    }
    if (now < nextClick_ || result_.goAt >= 0) return;
    static const char* kQuality[] = {"VeryLow", "Low", "Medium", "High"};
    static const char* kSpeed[] = {"Slow", "Normal", "Fast"};
    const char* wanted[] = {
        "EuropeButton",
        menu_.personalisedAds ? "PersonalisedButton" : "NonPersonalisedButton",
        kQuality[std::clamp(menu_.quality, 0, 3)],
        menu_.moveMode == 2 ? "JoystickButton" : "GazeButton",
        "ProceedButton",
        kSpeed[std::clamp(menu_.speed, 1, 3) - 1],
        "GoButton",
    };
    for (const char* name : wanted) {
        engine::GameObject* button = world.Find(name);
        if (!button) continue;
        input.Push(engine::InputEvent::MouseTo(engine::ScreenRectOf(*button).center()));
        input.Push(engine::InputEvent::MouseButton(true, 0));
        mouseDown_ = true;
        result_.clicked.emplace_back(name);
        shots_.push_back(std::string("menu-") + name);
        if (std::string_view(name) == "GoButton") result_.goAt = now;
        return;
    }
}

void AutoplayBot::BeforeFrame(engine::World& world) {
    const float last = world.time().frameDeltaTime;
    const float dt = last > 0 ? last : 1.f / 60.f;  // the head turns by the last frame's time
    if (world.sceneName() == "start") Menu(world);
    engine::GameObject* rig = Rig(world);
    auto* loader = world.FindService<engine::SceneLoader>();
    if (loader && loader->busy()) rig = nullptr;  // the loading screen is up
    if (rig && rig != rig_.get()) EnterLevel(world, *rig);
    if (rig) Level(world, *rig);
    Turn(dt);
}

// Where to go next, when nothing threatens: an info point first, a pick-up when needed, the
// explosives, the base entrance, away from it while the countdown runs, then toward the boss.
// False when the bot should stand (or, on the gaze rig, look) where it is.
bool AutoplayBot::Goal(engine::World& world, engine::GameObject& rig, glm::vec3* where) {
    const glm::vec3 me = rig.transform().position();
    game::KeyZone* zone = EntranceZone(world);
    const glm::vec3 gate = zone ? zone->transform().position() : glm::vec3(0, 0, 200);
    auto nearest = [&](const char* tag, auto&& wanted, float range) -> engine::GameObject* {
        engine::GameObject* best = nullptr;
        float bestDistance = range;
        world.FindAllWithTag(tag, tagged_);
        for (engine::GameObject* o : tagged_) {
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
        goal_ = o;
        *where = o->transform().position();
        return true;
    };

    if (result_.blastAt >= 0) {
        // After the blast: wait for the stones to come to rest, then come into sight of the
        // boss and keep off its hammer.
        if (world.time().time - result_.blastAt < kStonesSettle) return false;
        engine::GameObject* boss = Boss(world);
        if (!boss) return false;
        const glm::vec3 at = boss->transform().position();
        if (Flat(me, at) < kBossDistance) return false;
        *where = at;
        return true;
    }
    if (result_.countdownAt >= 0) {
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
    if (!infoRead_) {
        // The info points come out a second after the panel first closes.
        game::StageManager* stage = StageOf(world);
        if (stage && stage->Infos && !stage->Infos->activeSelf()) return false;
        errand = nearest(
            "Info", [](auto&) { return true; }, 200);
        if (!errand) infoRead_ = true;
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
    if (hurt || short_) {
        const float direct = Flat(me, errandAt);
        engine::GameObject* best = nullptr;
        float bestDetour = budget;
        world.FindAllWithTag("PowerUp", tagged_);
        for (engine::GameObject* o : tagged_) {
            auto* p = o->GetComponent<game::PowerUp>();
            if (!p || !(p->ammo ? short_ : hurt)) continue;
            const glm::vec3 at = o->transform().position();
            const float detour = Flat(me, at) + Flat(at, errandAt) - direct;
            if (detour < bestDetour) {
                bestDetour = detour;
                best = o;
            }
        }
        if (best) return go(best);
    }
    if (errand) return go(errand);
    goal_ = nullptr;
    *where = gate;
    return true;
}

void AutoplayBot::Level(engine::World& world, engine::GameObject& rig) {
    const double now = world.time().time;
    engine::GameObject* camera = Child(&rig, "Main Camera");
    switch (phase_) {
        case Phase::Reading:
            wantYaw_ = wantPitch_ = 0;
            if (now - levelStart_ >= kReadingSeconds) {
                phase_ = Phase::Closing;
                phaseStart_ = now;
            }
            return;
        case Phase::Closing: {
            engine::GameObject* panel = Child(&rig, "Objectives");
            engine::GameObject* button = Child(&rig, "Objectives/CloseButton");
            if (!panel || !panel->activeSelf() || !button || now - phaseStart_ > kButtonPatience) {
                phase_ = Phase::Walking;
                phaseStart_ = now;
                return;
            }
            LookAt(world, button->transform().position());
            return;
        }
        case Phase::Walking: {
            auto* walk = rig.GetComponent<game::MoveScript>();
            engine::GameObject* button = Child(&rig, "VRMovementCanvas/AutoButton");
            if (joystick_ || (walk && walk->autoMove) || !button ||
                now - phaseStart_ > kButtonPatience) {
                phase_ = Phase::Playing;
                return;
            }
            if (button->activeInHierarchy()) LookAt(world, button->transform().position());
            return;
        }
        case Phase::Leaving: {
            // The menu button of whichever panel ended the play.
            if (joystick_) Hands(world, false, false);
            const char* path =
                result_.won ? "Objectives/EndGame/MenuButton" : "GameOver/MenuButton";
            if (engine::GameObject* button = Child(&rig, path);
                button && button->activeInHierarchy())
                LookAt(world, button->transform().position());
            return;
        }
        case Phase::Playing:
            break;
    }
    if (!camera) return;
    if (result_.won || result_.down) {
        phase_ = Phase::Leaving;
        phaseStart_ = now;
        return;
    }

    // A zombie in sight comes first; one that the shots do not reach is left alone a while.
    engine::GameObject* zombie = Threat(world, *camera);
    if (zombie) {
        const float life = zombie->GetComponent<game::ZombieLogic>()->life;
        if (zombie != aimed_.get() || life < aimedLife_) {
            aimed_ = zombie;
            aimedLife_ = life;
            aimedSince_ = now;
        } else if (now - aimedSince_ > kMissPatience) {
            ignored_.emplace_back(zombie, now + kIgnoreSeconds);
            target_ = aimed_ = nullptr;
            zombie = nullptr;
        }
    }
    if (zombie) {
        const glm::vec3 aim = zombie->transform().TransformPoint({0, 1, 0});
        LookAt(world, aim);
        if (joystick_) {
            const glm::vec3 eye = camera->transform().position();
            const float off = glm::degrees(std::acos(std::clamp(
                glm::dot(camera->transform().forward(), glm::normalize(aim - eye)), -1.f, 1.f)));
            engine::Component* gun = TouchGun(rig);
            const bool empty = gun && GunField(*gun, "BulletsCount") <= 0;
            // On an empty gun, a fresh touch now and then asks for a reload.
            bool fire = off < kAimTolerance;
            if (empty) fire = !touchOn_ && now - touchAt_ > 2.0;
            Hands(world, false, fire);
        }
        return;
    }
    if (joystick_) Hands(world, stickOn_, false);

    // The objectives panel opened again by an info point: read it, then close it.
    engine::GameObject* panel = Child(&rig, "Objectives");
    if (panel && panel->activeSelf()) {
        if (panelSeenAt_ < 0) panelSeenAt_ = now;
        if (now - panelSeenAt_ >= kReadingSeconds) {
            infoRead_ = true;
            if (engine::GameObject* button = Child(&rig, "Objectives/CloseButton")) {
                if (joystick_) Hands(world, false, false);
                LookAt(world, button->transform().position());
                return;
            }
        }
    } else {
        panelSeenAt_ = -1;
    }

    glm::vec3 where;
    if (Goal(world, rig, &where)) {
        WalkTo(world, rig, where);
        if (joystick_) Hands(world, true, false);
    } else {
        if (joystick_) Hands(world, false, false);
        if (engine::GameObject* boss = Boss(world))
            LookAt(world, boss->transform().TransformPoint({0, 1, 0}));
        else if (EntranceZone(world))
            LookAt(world, EntranceZone(world)->transform().position() + glm::vec3(0, 2, 0));
    }
}

void AutoplayBot::Reach(engine::World& world, Stage stage) {
    if (stage <= result_.stage) return;
    result_.stage = stage;
    char line[96];
    std::snprintf(line, sizeof line, "autoplay: stage %s at %.2f s", StageName(stage),
                  world.time().time);
    world.log().Write(line);
    shots_.push_back(StageName(stage));
}

std::string AutoplayBot::ShotWanted() {
    if (shots_.empty()) return "";
    std::string name = shots_.front();
    shots_.erase(shots_.begin());
    return name;
}

void AutoplayBot::Read(engine::World& world) {
    const double now = world.time().time;
    result_.seconds = now;
    result_.frames = long(world.time().frameCount);
    result_.faults = world.faultCount();
    if (result_.scene != world.sceneName()) {
        result_.scene = world.sceneName();
        if (result_.scene == "start" && (result_.won || result_.down)) {
            result_.leftAt = now;
            shots_.push_back("start");
        }
    }
    auto* loader = world.FindService<engine::SceneLoader>();
    if (loader && loader->busy() && loader->screen() && !loadingSeen_) {
        loadingSeen_ = true;
        shots_.push_back("loading");
    }
    // A change behind the loading screen that ends elsewhere than where it was going failed.
    if (loader && loader->busy()) {
        loading_ = loader->target();
    } else if (!loading_.empty()) {
        if (world.sceneName() != loading_) result_.loadFailed = true;
        loading_.clear();
    }
    engine::GameObject* rig = Rig(world);
    if (!rig || rig != rig_.get()) return;
    if (game::StageManager* stage = StageOf(world)) {
        if (result_.releasedAt < 0 && stage->ZombieContainer &&
            stage->ZombieContainer->activeSelf())
            result_.releasedAt = now;
    }
    if (engine::GameObject* panel = Child(rig, "Objectives");
        result_.closedAt < 0 && panel && !panel->activeSelf())
        result_.closedAt = now;
    if (auto* walk = rig->GetComponent<game::MoveScript>();
        result_.walkingAt < 0 && ((walk && walk->autoMove) || stickOn_))
        result_.walkingAt = now;
    if (auto* health = rig->GetComponent<game::PlayerHealth>())
        result_.health = health->healthCount;
    if (engine::Component* touch = TouchGun(*rig)) {
        result_.bullets = GunField(*touch, "BulletsCount");
        result_.magazines = std::max(0, GunField(*touch, "capacity")) / 100;
    } else if (auto* gun = rig->GetComponent<game::MyShooting>()) {
        result_.bullets = gun->BulletsCount;
        result_.magazines = gun->magazinesCount;
    }
    if (result_.health <= 0 && !result_.won && !result_.down) {
        result_.down = true;
        char line[96];
        std::snprintf(line, sizeof line, "autoplay: down at %.2f s", now);
        world.log().Write(line);
    }

    int taken = 0;
    for (auto& p : pickups_) taken += !p;
    result_.pickups = taken;
    if (auto* items = rig->GetComponent<game::KeyItems>(); items && items->Explosives) {
        if (!result_.explosives) result_.explosivesAt = now;
        result_.explosives = true;
        Reach(world, Stage::Explosives);
    }
    if (game::KeyZone* zone = EntranceZone(world)) {
        if (result_.countdownAt < 0 && zone->TrigerObject6 && zone->TrigerObject6->activeSelf())
            result_.countdownAt = now;
        if (!result_.blast && zone->TrigerObject3 && zone->TrigerObject3->activeSelf()) {
            result_.blast = true;
            result_.blastAt = now;
            Reach(world, Stage::Blast);
        }
    }
    if (engine::GameObject* boss = Boss(world)) {
        auto* logic = boss->GetComponent<game::ZombieLogic>();
        if (result_.boss == AutoplayResult::Boss::Absent) Reach(world, Stage::Boss);
        result_.boss = logic->life > 0 ? AutoplayResult::Boss::Alive : AutoplayResult::Boss::Dead;
    } else if (result_.boss == AutoplayResult::Boss::Alive) {
        result_.boss = AutoplayResult::Boss::Dead;  // removed a while after its death
    }
    if (!result_.won && Showing(rig, "Objectives/EndGame")) {
        result_.won = true;
        result_.wonAt = now;
        Reach(world, Stage::Won);
    }

    dead_.erase(std::remove_if(dead_.begin(), dead_.end(), [](auto& r) { return !r; }),
                dead_.end());
    auto count = [&](engine::GameObject* o) {
        auto* zombie = o->GetComponent<game::ZombieLogic>();
        if (!zombie || !(zombie->Dead || zombie->life <= 0)) return;
        if (std::find(dead_.begin(), dead_.end(), o) != dead_.end()) return;
        dead_.emplace_back(o);
        ++result_.kills;
    };
    world.FindAllWithTag("Enemy", tagged_);
    for (engine::GameObject* o : tagged_) count(o);
    if (engine::GameObject* boss = Boss(world)) count(boss);
}

bool AutoplayBot::AfterFrame(engine::World& world) {
    Read(world);
    return result_.leftAt >= 0 && world.time().time - result_.leftAt >= kMenuPause;
}

std::string AutoplayBot::Summary() const {
    const char* boss = result_.boss == AutoplayResult::Boss::Absent  ? "absent"
                       : result_.boss == AutoplayResult::Boss::Alive ? "alive"
                                                                     : "dead";
    const char* outcome = result_.won ? "won" : result_.down ? "down" : "alive";
    char line[320];
    std::snprintf(line, sizeof line,
                  "autoplay: seconds=%.1f frames=%ld scene=%s stage=%s kills=%d health=%d "
                  "bullets=%d magazines=%d pickups=%d explosives=%d blast=%d boss=%s faults=%d "
                  "outcome=%s",
                  result_.seconds, result_.frames, result_.scene.c_str(), StageName(result_.stage),
                  result_.kills, result_.health, result_.bullets, result_.magazines,
                  result_.pickups, result_.explosives ? 1 : 0, result_.blast ? 1 : 0, boss,
                  result_.faults, outcome);
    return line;
}

int Autoplay(engine::World& world, const AutoplayOptions& options, AutoplayResult* out) {
    AutoplayBot bot(world, options.menu);
    // A run repeats frame for frame: a loading screen shows for half a second of frames and
    // then waits for its worker, however fast the machine.
    world.Service<engine::SceneLoader>().lockstepFrames = 30;
    // ...and it fetches no bundle: the network and the cache are the machine's, not the run's.
    world.Service<engine::Bundles>().SetOffline(true);
    if (options.quality >= 0)
        world.Service<engine::QualitySettings>().SetQualityLevel(options.quality);
    PlayOptions p;
    p.width = options.width;
    p.height = options.height;
    p.headless = options.headless;
    p.fast = options.fast;
    p.seconds = options.seconds;
    p.shotsDir = options.shotsDir;
    p.shotEvery = options.shotEvery;
    p.beforeFrame = [&bot](engine::World& w) { bot.BeforeFrame(w); };
    if (!options.shotsDir.empty()) p.shotName = [&bot](engine::World&) { return bot.ShotWanted(); };
    p.done = [&bot, &options](engine::World& w) {
        const bool over = bot.AfterFrame(w);
        if (options.afterFrame) options.afterFrame(w);
        return over;
    };
    p.after = [&bot, &world, out](int rc) {
        bot.AfterFrame(world);  // the loop's last frame ends before its done() check
        AutoplayResult result = bot.result();
        result.exitCode = rc;
        std::printf("%s\n", bot.Summary().c_str());
        std::fflush(stdout);
        if (out) *out = result;
        return rc ? rc : (result.faults || result.loadFailed ? 1 : 0);
    };
    return Play(world, p);
}

}  // namespace app
