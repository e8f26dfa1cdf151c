#include "app/Autoplay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "app/Play.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/loading/SceneLoader.h"
#include "engine/physics/PhysicsScene.h"
#include "engine/render/QualitySettings.h"
#include "engine/ui/RectTransform.h"
#include "engine/xr/HeadPose.h"
#include "engine/xr/XR.h"
#include "game/level/StageManager.h"
#include "game/player/MoveScript.h"
#include "game/player/MyShooting.h"
#include "game/player/PlayerHealth.h"
#include "game/zombies/ZombieLogic.h"

namespace app {

namespace {

constexpr double kReadingSeconds = 1.5;  // a person reads the panel before closing it
constexpr double kButtonPatience = 8;    // gives up on a button that does not respond
constexpr float kTurnRate = 240;         // degrees per second a head turns at most
constexpr float kThreatRange = 70;       // the storm hides anything further
constexpr float kWakeRange = 6;          // a sleeper this close is shot before it wakes
constexpr float kWaypointReach = 15;
constexpr double kClickPause = 0.6;  // between two clicks in the menu

float Wrap(float degrees) {
    degrees = std::fmod(degrees + 180.f, 360.f);
    if (degrees < 0) degrees += 360.f;
    return degrees - 180.f;
}

float Approach(float from, float to, float step) {
    float d = Wrap(to - from);
    return from + std::clamp(d, -step, step);
}

engine::GameObject* Child(engine::GameObject* root, const char* path) {
    if (!root) return nullptr;
    engine::Transform* t = root->transform().Find(path);
    return t ? &t->gameObject() : nullptr;
}

game::StageManager* Stage(engine::World& world) {
    engine::GameObject* o = world.Find("StageManager");
    return o ? o->GetComponent<game::StageManager>() : nullptr;
}

}  // namespace

AutoplayBot::AutoplayBot(engine::World& world, MenuChoices menu) : menu_(menu) {
    head_ = &world.Service<engine::XR>().UseHeadPose<engine::ScriptedHeadPose>();
}

engine::GameObject* AutoplayBot::Rig(engine::World& world) const {
    game::StageManager* stage = Stage(world);
    return stage ? stage->ActivePlayer.get() : nullptr;
}

// The zombie to shoot: the one already aimed at while it lives and the gaze reaches it, unless
// another comes much nearer; else the nearest one that can hurt the player and that the gaze
// reaches (a sledgehammer counts as nearer: its blows cost the most); else the nearest one at
// all, to turn toward it. Null when none is near.
engine::GameObject* AutoplayBot::Threat(engine::World& world, engine::GameObject& camera) {
    const glm::vec3 eye = camera.transform().position();
    auto* physics = world.FindService<engine::PhysicsScene>();
    engine::GameObject* seen = nullptr;
    engine::GameObject* any = nullptr;
    float seenScore = kThreatRange, anyScore = kThreatRange, keptScore = -1;
    for (engine::GameObject* o : world.FindAllWithTag("Enemy")) {
        auto* zombie = o->GetComponent<game::ZombieLogic>();
        if (!zombie || zombie->Dead || zombie->life <= 0) continue;
        const glm::vec3 aim = o->transform().TransformPoint({0, 1, 0});
        const float d = glm::distance(eye, aim);
        if (!zombie->free && d > kWakeRange) continue;  // a sleeper is no threat yet
        const float score = zombie->SledgeHammer ? d * 0.6f : d;
        if (score < anyScore) {
            anyScore = score;
            any = o;
        }
        if (!physics || d < 1e-3f || d > kThreatRange) continue;
        auto hit = physics->Raycast(eye, (aim - eye) / d, d + 1.f);
        if (!hit || hit->gameObject != o) continue;
        if (target_ == o) keptScore = score;
        if (score < seenScore) {
            seenScore = score;
            seen = o;
        }
    }
    if (keptScore >= 0 && seenScore > keptScore * 0.5f) seen = target_.get();
    target_ = seen;
    return seen ? seen : any;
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
    wantPitch_ = glm::degrees(-std::asin(std::clamp(dir.y, -1.f, 1.f)));
}

void AutoplayBot::Turn(float dt) {
    const float step = kTurnRate * dt;
    yaw_ = Approach(yaw_, wantYaw_, step);
    pitch_ = std::clamp(Approach(pitch_, wantPitch_, step), -85.f, 85.f);
    head_->Set(yaw_, pitch_);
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
    if (!rig || (loader && loader->busy())) {
        Turn(dt);
        return;
    }
    if (levelStart_ < 0) levelStart_ = world.time().time;
    if (result_.levelAt < 0) result_.levelAt = levelStart_;
    const double now = world.time().time;
    auto& input = world.Service<engine::Input>();
    switch (phase_) {
        case Phase::Reading:
            wantYaw_ = wantPitch_ = 0;
            joystick_ = rig->GetComponent<game::MoveScript>() == nullptr;
            if (now - levelStart_ >= kReadingSeconds) {
                phase_ = Phase::Closing;
                phaseStart_ = now;
            }
            break;
        case Phase::Closing: {
            engine::GameObject* panel = Child(rig, "Objectives");
            engine::GameObject* button = Child(rig, "Objectives/CloseButton");
            if (!panel || !panel->activeSelf() || !button || now - phaseStart_ > kButtonPatience) {
                phase_ = Phase::Walking;
                phaseStart_ = now;
                break;
            }
            LookAt(world, button->transform().position());
            break;
        }
        case Phase::Walking: {
            if (joystick_) {
                input.Push(engine::InputEvent::Key(true, "w"));
                walkKeyDown_ = true;
                phase_ = Phase::Playing;
                break;
            }
            auto* walk = rig->GetComponent<game::MoveScript>();
            engine::GameObject* button = Child(rig, "VRMovementCanvas/AutoButton");
            if ((walk && walk->autoMove) || !button || now - phaseStart_ > kButtonPatience) {
                phase_ = Phase::Playing;
                break;
            }
            if (button->activeInHierarchy()) LookAt(world, button->transform().position());
            break;
        }
        case Phase::Playing: {
            engine::GameObject* camera = Child(rig, "Main Camera");
            if (!camera) break;
            if (engine::GameObject* zombie = Threat(world, *camera)) {
                LookAt(world, zombie->transform().TransformPoint({0, 1, 0}));
                break;
            }
            // Nothing to fight: on toward the farm, then the base, then back to the start.
            const char* route[] = {"Farmhouse", "BaseEntrance", "Terrain"};
            engine::GameObject* goal = nullptr;
            while (waypoint_ < 3 && !(goal = world.Find(route[waypoint_]))) ++waypoint_;
            if (!goal) {
                waypoint_ = 0;
                break;
            }
            glm::vec3 at = goal->transform().position();
            if (waypoint_ == 2) at = {0, at.y, 0};  // the terrain's corner is not the start
            glm::vec3 eye = camera->transform().position();
            if (glm::distance(glm::vec2(at.x, at.z), glm::vec2(eye.x, eye.z)) < kWaypointReach)
                waypoint_ = (waypoint_ + 1) % 3;
            LookAt(world, {at.x, eye.y, at.z});
            break;
        }
    }
    Turn(dt);
}

void AutoplayBot::Read(engine::World& world) {
    result_.seconds = world.time().time;
    result_.frames = long(world.time().frameCount);
    result_.faults = world.faultCount();
    const double now = world.time().time;
    engine::GameObject* rig = Rig(world);
    if (game::StageManager* stage = Stage(world)) {
        if (result_.releasedAt < 0 && stage->ZombieContainer &&
            stage->ZombieContainer->activeSelf())
            result_.releasedAt = now;
    }
    if (!rig) return;
    if (engine::GameObject* panel = Child(rig, "Objectives");
        result_.closedAt < 0 && panel && !panel->activeSelf())
        result_.closedAt = now;
    if (auto* walk = rig->GetComponent<game::MoveScript>();
        result_.walkingAt < 0 && ((walk && walk->autoMove) || walkKeyDown_))
        result_.walkingAt = now;
    if (auto* health = rig->GetComponent<game::PlayerHealth>())
        result_.health = health->healthCount;
    if (auto* gun = rig->GetComponent<game::MyShooting>()) {
        result_.bullets = gun->BulletsCount;
        result_.magazines = gun->magazinesCount;
    }
    result_.down = result_.health <= 0;
    dead_.erase(std::remove_if(dead_.begin(), dead_.end(), [](auto& r) { return !r; }),
                dead_.end());
    for (engine::GameObject* o : world.FindAllWithTag("Enemy")) {
        auto* zombie = o->GetComponent<game::ZombieLogic>();
        if (!zombie || !zombie->Dead) continue;
        if (std::find(dead_.begin(), dead_.end(), o) != dead_.end()) continue;
        dead_.emplace_back(o);
        ++result_.kills;
    }
}

bool AutoplayBot::AfterFrame(engine::World& world) {
    Read(world);
    return result_.down;
}

std::string AutoplayBot::Summary() const {
    char line[200];
    std::snprintf(line, sizeof line,
                  "autoplay: seconds=%.1f frames=%ld kills=%d health=%d bullets=%d magazines=%d "
                  "faults=%d outcome=%s",
                  result_.seconds, result_.frames, result_.kills, result_.health, result_.bullets,
                  result_.magazines, result_.faults, result_.down ? "down" : "alive");
    return line;
}

int Autoplay(engine::World& world, const AutoplayOptions& options, AutoplayResult* out) {
    AutoplayBot bot(world, options.menu);
    if (options.quality >= 0)
        world.Service<engine::QualitySettings>().SetQualityLevel(options.quality);
    PlayOptions p;
    p.width = options.width;
    p.height = options.height;
    p.headless = options.headless;
    p.fast = options.fast;
    p.seconds = options.seconds;
    p.shotsDir = options.shotsDir;
    p.shotEvery = options.shotsDir.empty() ? 0 : options.shotEvery;
    p.beforeFrame = [&bot](engine::World& w) { bot.BeforeFrame(w); };
    p.done = [&bot, &options](engine::World& w) {
        const bool down = bot.AfterFrame(w);
        if (options.afterFrame) options.afterFrame(w);
        return down;
    };
    const int rc = Play(world, p);
    bot.AfterFrame(world);  // the loop's last frame ends before its done() check
    AutoplayResult result = bot.result();
    result.exitCode = rc;
    std::printf("%s\n", bot.Summary().c_str());
    std::fflush(stdout);
    if (out) *out = result;
    return rc ? rc : (result.faults ? 1 : 0);
}

}  // namespace app
