/*
 * Plays the game's run from outside, once a frame: BeforeFrame picks a phase's action and passes
 * it on as mouse events, gaze targets, stick and touch, and AfterFrame reads what came of it into
 * result_. The two halves meet in that shared result: won and down, found by Read after one frame,
 * send Level to its Leaving phase in the next. A change of rig restarts the level's state through
 * EnterLevel, which also runs for a bot without hands, so both kinds notice and log alike. Stages
 * only go forward, and each one reached adds a log line and a picture name for ShotWanted to hand
 * out.
 */
#include "app/bot/Bot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <glm/geometric.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/loading/SceneLoader.h"
#include "engine/ui/RectTransform.h"
#include "game/level/KeyItems.h"
#include "game/level/KeyZone.h"
#include "game/level/StageManager.h"
#include "game/player/MoveScript.h"
#include "game/player/MyShooting.h"
#include "game/player/PlayerHealth.h"
#include "game/zombies/ZombieLogic.h"

namespace app {

namespace {

constexpr double kReadingSeconds = 1.5;  // a person reads the panel before closing it
constexpr double kButtonPatience = 8;    // gives up on a button that does not respond
constexpr float kAimTolerance = 2.5f;    // degrees off the zombie at which the touch fires
constexpr double kMissPatience = 4;      // seconds aimed at a zombie that loses no life
constexpr double kIgnoreSeconds = 10;    // ...before it is left alone this long
constexpr double kMenuPause = 1.5;       // seconds in the menu after the run, for its picture
constexpr double kClickPause = 0.6;      // between two clicks in the menu
constexpr double kLookAgain = 7;         // seconds on a panel's button before stepping off
constexpr double kStepAway = 3;          // ...for this long
constexpr double kPressBreak = 0.5;      // seconds away from a button that end a press
constexpr float kShootFirst = 10;        // a zombie this near is shot before the walk is stopped

}  // namespace

// These words end up in the log's stage lines, in the summary line and as picture names, so
// changing one changes all three. The return after the switch covers a value outside the enum.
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

bool IsBotPolicy(std::string_view name) {
    return name == "perfect" || name == "human";
}

AutoplayBot::AutoplayBot(engine::World& world, MenuChoices menu, std::string_view policy,
                         bool hands)
    : policy_(bot::MakePolicy(policy, world)), steering_(world, hands), menu_(menu), hands_(hands) {
    // The fallback has to come before the next line, which asks the policy for its speed. A menu
    // speed of 0 means the policy chooses; another value given by the caller is kept.
    if (!policy_) policy_ = bot::MakePolicy("perfect", world);
    if (menu_.speed == 0) menu_.speed = policy_->speed();
    result_.scene = world.sceneName();
    if (world.sceneName() == "start") shots_.push_back(StageName(Stage::Menu));
}

AutoplayBot::~AutoplayBot() = default;

// Resets what belongs to one level when BeforeFrame meets a rig other than rig_. result_ is not
// reset: levelAt keeps the first level's time, and totals such as kills run on. phaseStart_ can
// stay stale because the Reading phase measures from levelStart_.
void AutoplayBot::EnterLevel(engine::World& world, engine::GameObject& rig) {
    rig_ = &rig;
    levelStart_ = world.time().time;
    if (result_.levelAt < 0) result_.levelAt = levelStart_;
    phase_ = Phase::Reading;
    steering_.Enter(rig.GetComponent<game::MoveScript>() == nullptr);
    infoRead_ = false;
    panelSeenAt_ = -1;
    policy_->Enter(world);
    pickups_.clear();
    senses_.Forget();
    aimed_ = nullptr;
    auto& found = senses_.Tagged(world, "PowerUp");
    // The references are taken at entry, while the pick-ups still exist: Read counts as taken
    // those that have since become null, so one missing from this list would never be counted.
    pickups_.assign(found.begin(), found.end());
    Reach(world, Stage::Level);
}

// One click at a time on whichever of the menu's buttons shows, as a person with a mouse
// would: move there, press, release on the next frame.
void AutoplayBot::Menu(engine::World& world) {
    // A click takes two calls: one moves and presses, the next releases. mouseDown_ carries the
    // state between them, and the release is handled before anything else so that a button is
    // never held for longer than one frame.
    auto& input = world.Service<engine::Input>();
    const double now = world.time().time;
    if (mouseDown_) {
        input.Push(engine::InputEvent::MouseButton(false, 0));
        mouseDown_ = false;
        nextClick_ = now + kClickPause;
        return;
    }
    // Once "GoButton" has been pressed goAt is set and no more clicks follow, even if the menu
    // comes back after the run.
    if (now < nextClick_ || result_.goAt >= 0) return;
    static const char* kQuality[] = {"VeryLow", "Low", "Medium", "High"};
    static const char* kSpeed[] = {"Slow", "Normal", "Fast"};
    // The order is a priority: the first name that Find returns is clicked. The clamps keep the
    // indexes inside the arrays: speed 2 gives index 1, "Normal", while a speed of 9 becomes 3 and
    // gives "Fast".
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
        // The move is pushed ahead of the press so that the pointer is already on the button's
        // centre when the press arrives.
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
    // A delta of 0, as before a first frame has run, would leave the head no time to turn in; 1/60
    // s stands in for it.
    const float last = world.time().frameDeltaTime;
    const float dt = last > 0 ? last : 1.f / 60.f;  // the head turns by the last frame's time
    if (hands_ && world.sceneName() == "start") Menu(world);
    engine::GameObject* rig = bot::ActiveRig(world);
    auto* loader = world.FindService<engine::SceneLoader>();
    // With the rig set to null neither EnterLevel nor Level runs, so a level's clock does not
    // start while its loading screen still hides it.
    if (loader && loader->busy()) rig = nullptr;  // the loading screen is up
    if (rig && rig != rig_.get()) EnterLevel(world, *rig);
    // This return must stay below EnterLevel: Read ignores a rig that was not entered, so a
    // watching bot would otherwise miss everything that happens in the level.
    if (!hands_) return;  // watching: it notices what it would have, and does nothing
    if (rig) Level(world, *rig);
    // Turning comes last, after Level has chosen where to look, and it also runs when there is no
    // rig.
    steering_.Turn(policy_->head(), dt);
}

// The phases run one way, from Reading through Closing, Walking and Playing to Leaving; only
// EnterLevel goes back to the first. A phase that changes phase_ returns at once, so the new one
// starts acting on the next frame.
void AutoplayBot::Level(engine::World& world, engine::GameObject& rig) {
    const double now = world.time().time;
    const bool joystick = steering_.joystick();
    engine::GameObject* camera = bot::Child(&rig, "Main Camera");
    switch (phase_) {
        case Phase::Reading:
            steering_.LookAhead();
            if (now - levelStart_ >= kReadingSeconds) {
                phase_ = Phase::Closing;
                phaseStart_ = now;
            }
            return;
        case Phase::Closing: {
            engine::GameObject* panel = bot::Child(&rig, "Objectives");
            engine::GameObject* button = bot::Child(&rig, "Objectives/CloseButton");
            // A missing or closed panel, a missing button or 8 seconds of waiting all lead on to
            // Walking, so a panel that will not close cannot hold up the run.
            if (!panel || !panel->activeSelf() || !button || now - phaseStart_ > kButtonPatience) {
                phase_ = Phase::Walking;
                phaseStart_ = now;
                return;
            }
            steering_.LookAt(world, rig, button->transform().position());
            return;
        }
        case Phase::Walking: {
            auto* walk = rig.GetComponent<game::MoveScript>();
            engine::GameObject* button = bot::Child(&rig, "VRMovementCanvas/AutoButton");
            // The joystick rig passes straight through, having no automatic walk to switch on. A
            // button that exists but is hidden is waited for without a look, up to the same 8
            // seconds.
            if (joystick || (walk && walk->autoMove) || !button ||
                now - phaseStart_ > kButtonPatience) {
                phase_ = Phase::Playing;
                return;
            }
            if (button->activeInHierarchy())
                steering_.LookAt(world, rig, button->transform().position());
            return;
        }
        // On the joystick rig the time here splits into rounds of 7 seconds, and from the second
        // round on the first 3 seconds are spent stepping off. At 8 s the remainder is 1, so it
        // walks away; at 11 s it is 4, so it looks at the button again until 14 s.
        case Phase::Leaving: {
            // A button that does not fill (a wall nearer than the panel takes the gaze): the
            // joystick rig turns about and walks a few steps off before it looks again.
            if (const double left = now - phaseStart_; joystick && left > kLookAgain &&
                                                       std::fmod(left, kLookAgain) < kStepAway &&
                                                       camera) {
                // The target is a point 10 units behind the rig, level with the eye.
                const glm::vec3 eye = camera->transform().position();
                steering_.LookAt(world, rig, eye - rig.transform().forward() * 10.f);
                // The stick is pushed only once the yaw is past 150 to either side, so the bot
                // does not walk off in the old direction while it is still turning.
                steering_.Hands(world, std::fabs(steering_.yaw()) > 150.f, false);
                return;
            }
            // The menu button of whichever panel ended the play.
            if (joystick) steering_.Hands(world, false, false);
            // Struck down after the end-game message, the game-over panel's.
            const char* path =
                result_.won && (bot::Showing(&rig, "Objectives/EndGame/MenuButton") ||
                                !bot::Showing(&rig, "GameOver/MenuButton"))
                    ? "Objectives/EndGame/MenuButton"
                    : "GameOver/MenuButton";
            // If neither panel's button shows yet, a won run waits for the end-game one and a lost
            // run for the game-over one; the check for an active button keeps the gaze off it
            // until then.
            if (engine::GameObject* button = bot::Child(&rig, path);
                button && button->activeInHierarchy())
                steering_.LookAt(world, rig, button->transform().position());
            return;
        }
        case Phase::Playing:
            break;
    }
    if (!camera) return;
    // Both flags come from Read at the end of the previous frame. They are tested before the
    // zombies, so the fighting stops as soon as the play is decided.
    if (result_.won || result_.down) {
        phase_ = Phase::Leaving;
        phaseStart_ = now;
        return;
    }

    // A zombie attended to comes first; one that the shots do not reach is left alone a while.
    const bot::Attention attention = policy_->Attend(world, rig, *camera, senses_, steering_);
    const bot::Habits habits = policy_->habits();
    engine::GameObject* zombie = attention.zombie;
    // On the joystick rig walk is null, which makes both stand and walkOn false: the gaze on the
    // STOP and AUTO buttons belongs to the other rig. On that one, each is true only if the walk
    // is not already as the policy wants it.
    auto* walk = joystick ? nullptr : rig.GetComponent<game::MoveScript>();
    const bool walking = walk && walk->autoMove;
    const bool stand = attention.pace == bot::Pace::Stand && walking;
    const bool walkOn = attention.pace == bot::Pace::Walk && walk && !walk->autoMove;

    // KeepTo can turn the zombie into null; the rest of the frame then goes on towards the goal as
    // if none were near.
    zombie = KeepTo(world, zombie, habits);
    if (zombie) {
        // One unit above the zombie's origin in its own space, so the aim follows its scale and
        // rotation instead of resting at its feet.
        const glm::vec3 aim = zombie->transform().TransformPoint({0, 1, 0});
        // The gaze rig walks where it looks: before fighting it stops, the gaze on the rig's
        // STOP button, unless the zombie is too near to look away from.
        const float near = glm::distance(camera->transform().position(), aim);
        // With a walk to be stopped, a zombie 12 units off waits while the gaze is on STOP, and
        // one at 9 is shot at once. When Press gives up on the button it returns false, and the
        // shooting starts although the rig still walks.
        if (stand && near > kShootFirst && Press(world, rig, "VRMovementCanvas/StopButton")) return;
        Shoot(world, rig, *camera, *zombie, habits);
        return;
    }
    // With nothing to shoot, an empty touch gun is tapped for a reload by a policy that does.
    bool tap = false;
    // A tap must be a fresh touch: none held now, and the last one longer ago than the policy's
    // retouch time. Without at least 1 in "capacity" no tap is made.
    if (joystick && habits.reloadInLull) {
        engine::Component* gun = bot::TouchGun(rig);
        tap = gun && bot::GunField(*gun, "BulletsCount") <= 0 &&
              bot::GunField(*gun, "capacity") >= 1 && !steering_.touchOn() &&
              now - steering_.touchAt() > habits.retouch;
    }
    // Lets go of a touch still held from shooting, since tap is false while one is on. The stick
    // stays as it was; the branches below decide about it.
    if (joystick) steering_.Hands(world, steering_.stickOn(), tap);

    // The objectives panel opened again by an info point: read it, then close it.
    engine::GameObject* panel = bot::Child(&rig, "Objectives");
    // For the first 1.5 seconds the code falls through to the goal below, so the bot keeps walking
    // while it reads. Only then does it release the stick and rest its gaze on the close button.
    if (panel && panel->activeSelf()) {
        if (panelSeenAt_ < 0) panelSeenAt_ = now;
        if (now - panelSeenAt_ >= kReadingSeconds) {
            infoRead_ = true;
            if (engine::GameObject* button = bot::Child(&rig, "Objectives/CloseButton")) {
                if (joystick) steering_.Hands(world, false, tap);
                steering_.LookAt(world, rig, button->transform().position());
                return;
            }
        }
    } else {
        // Clearing the time makes the panel's next opening count its reading time from the start.
        panelSeenAt_ = -1;
    }

    glm::vec3 where;
    if (senses_.Goal(world, rig, result_, &infoRead_, &where, habits.keenOnAmmo)) {
        // On the gaze rig, the walk is switched on or off by the gaze on the rig's buttons.
        if ((walkOn && Press(world, rig, "VRMovementCanvas/AutoButton")) ||
            (stand && Press(world, rig, "VRMovementCanvas/StopButton")))
            return;
        // The glance is asked for after WalkTo, so that its LookAt is the later one and a look
        // aside can take the head for this frame.
        steering_.WalkTo(world, rig, where);
        if (glm::vec3 glance; policy_->Glance(world, rig, &glance))
            steering_.LookAt(world, rig, glance);
        if (joystick) steering_.Hands(world, true, tap);
    } else {
        // With nowhere to go the bot stands and keeps its gaze on the boss or, before there is
        // one, on a point 2 units above the entrance zone.
        if (joystick) steering_.Hands(world, false, tap);
        if (engine::GameObject* boss = bot::Boss(world))
            steering_.LookAt(world, rig, boss->transform().TransformPoint({0, 1, 0}));
        else if (game::KeyZone* zone = bot::EntranceZone(world))
            steering_.LookAt(world, rig, zone->transform().position() + glm::vec3(0, 2, 0));
    }
}

// Watches whether the shots have any effect. A new target or a loss of life restarts the clock; a
// zombie that goes more than 4 seconds without losing life is ignored for 10, and the policy drops
// it so that it can choose another.
engine::GameObject* AutoplayBot::KeepTo(engine::World& world, engine::GameObject* zombie,
                                        const bot::Habits& habits) {
    if (!zombie) return nullptr;
    const double now = world.time().time;
    const float life = zombie->GetComponent<game::ZombieLogic>()->life;
    if (zombie != aimed_.get() || life < aimedLife_) {
        aimed_ = zombie;
        aimedLife_ = life;
        aimedSince_ = now;
        aimedFor_ = 0;
    } else if ((habits.aimedTimeOnly ? aimedFor_ : now - aimedSince_) > kMissPatience) {
        senses_.Ignore(*zombie, now + kIgnoreSeconds);
        policy_->Drop();
        aimed_ = nullptr;
        return nullptr;
    }
    return zombie;
}

void AutoplayBot::Shoot(engine::World& world, engine::GameObject& rig, engine::GameObject& camera,
                        engine::GameObject& zombie, const bot::Habits& habits) {
    const double now = world.time().time;
    const glm::vec3 aim = zombie.transform().TransformPoint({0, 1, 0});
    steering_.LookAt(world, rig, aim);
    aimedFor_ += double(world.time().deltaTime);
    // The gaze rig needs no more than the look, as its gun fires by itself; the rest works the
    // touch.
    if (!steering_.joystick()) return;
    const glm::vec3 eye = camera.transform().position();
    // The angle comes from the dot product of two unit vectors. Rounding can push that slightly
    // above 1, where acos gives NaN and the comparison below would never fire, hence the clamp. At
    // 10 units, the 2.5 degrees allowed are about 0.44 units to the side.
    const float off = glm::degrees(std::acos(
        std::clamp(glm::dot(camera.transform().forward(), glm::normalize(aim - eye)), -1.f, 1.f)));
    engine::Component* gun = bot::TouchGun(rig);
    const bool empty = gun && bot::GunField(*gun, "BulletsCount") <= 0;
    // On an empty gun, a fresh touch now and then asks for a reload.
    bool fire = off < kAimTolerance;
    // An empty gun overrides the aim: a touch being held is released first, and a new one follows
    // after the retouch time, whether or not the zombie is in the sights.
    if (empty) fire = !steering_.touchOn() && now - steering_.touchAt() > habits.retouch;
    // The stick is released in the same call, so the joystick rig stands still while it shoots.
    steering_.Hands(world, false, fire);
}

bool AutoplayBot::Press(engine::World& world, engine::GameObject& rig, const char* path) {
    engine::GameObject* button = bot::Child(&rig, path);
    if (!button || !button->activeInHierarchy()) return false;
    const double now = world.time().time;
    // A press that went on without a break: one given up on is tried again after a while.
    if (pressing_ != path || now - pressedAt_ > kPressBreak) {
        pressing_ = path;
        pressingSince_ = now;
    }
    // pressedAt_ is not renewed on this path, and that is what lets a later try begin. A press
    // started at 20 s is held until 28 s and refused for about half a second; then the break
    // counts as long enough and the 8 seconds start again.
    if (now - pressingSince_ > kButtonPatience) return false;  // it does not respond
    pressedAt_ = now;
    steering_.LookAt(world, rig, button->transform().position());
    return true;
}

// Relies on the enum's order. A stage at or below the one reached is ignored, so each is logged at
// most once, and one that was jumped over is not logged afterwards.
void AutoplayBot::Reach(engine::World& world, Stage stage) {
    if (stage <= result_.stage) return;
    result_.stage = stage;
    char line[96];
    std::snprintf(line, sizeof line, "autoplay: stage %s at %.2f s", StageName(stage),
                  world.time().time);
    world.log().Write(line);
    shots_.push_back(StageName(stage));
}

// Each call takes one name off the queue, oldest first. Names queued in the same frame are
// therefore handed out over several calls, and a name that the caller drops is gone.
std::string AutoplayBot::ShotWanted() {
    if (shots_.empty()) return "";
    std::string name = shots_.front();
    shots_.erase(shots_.begin());
    return name;
}

// Turns the world's state into lasting facts. Times below 0 mean "not yet" and are set once, at
// the first frame that shows the event, so a panel or object that changes back later does not
// alter them.
void AutoplayBot::Read(engine::World& world) {
    const double now = world.time().time;
    result_.seconds = now;
    result_.frames = long(world.time().frameCount);
    result_.faults = world.faultCount();
    if (result_.scene != world.sceneName()) {
        result_.scene = world.sceneName();
        // Being in the menu counts as having left only after a win or a defeat; leftAt is what
        // AfterFrame waits for.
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
        // The target is noted while the loader is busy, to be compared once it is done. Clearing
        // it afterwards means each change is judged once, and a failure stays on record.
        loading_ = loader->target();
    } else if (!loading_.empty()) {
        if (world.sceneName() != loading_) result_.loadFailed = true;
        loading_.clear();
    }
    engine::GameObject* rig = bot::ActiveRig(world);
    // A rig that appeared during this frame has not been through EnterLevel yet. Reading it now
    // would mix it with the pick-ups of the level before.
    if (!rig || rig != rig_.get()) return;
    if (game::StageManager* stage = bot::StageOf(world)) {
        if (result_.releasedAt < 0 && stage->ZombieContainer &&
            stage->ZombieContainer->activeSelf())
            result_.releasedAt = now;
    }
    if (engine::GameObject* panel = bot::Child(rig, "Objectives");
        result_.closedAt < 0 && panel && !panel->activeSelf())
        result_.closedAt = now;
    if (auto* walk = rig->GetComponent<game::MoveScript>();
        result_.walkingAt < 0 && ((walk && walk->autoMove) || steering_.stickOn()))
        result_.walkingAt = now;
    if (auto* health = rig->GetComponent<game::PlayerHealth>()) {
        result_.health = health->healthCount;
        // The first reading sets the lowest value instead of being compared with the field's
        // starting value. Readings of 100, 40 and 70 leave the lowest at 40.
        result_.lowest = healthSeen_ ? std::min(result_.lowest, result_.health) : result_.health;
        healthSeen_ = true;
    }
    if (engine::Component* touch = bot::TouchGun(*rig)) {
        result_.bullets = bot::GunField(*touch, "BulletsCount");
        // Whole hundreds count as magazines: a "capacity" of 250 gives 2, and a negative one gives
        // 0.
        result_.magazines = std::max(0, bot::GunField(*touch, "capacity")) / 100;
    } else if (auto* gun = rig->GetComponent<game::MyShooting>()) {
        result_.bullets = gun->BulletsCount;
        result_.magazines = gun->magazinesCount;
    }
    // Health at 0 after the win is not a defeat. Should both be seen in the same call, this one is
    // noted first and Summary still says "won".
    if (result_.health <= 0 && !result_.won && !result_.down) {
        result_.down = true;
        char line[96];
        std::snprintf(line, sizeof line, "autoplay: down at %.2f s", now);
        world.log().Write(line);
    }

    int taken = 0;
    // Counted afresh each frame from the references that have become null, so the total cannot
    // drift.
    for (auto& p : pickups_) taken += !p;
    result_.pickups = taken;
    if (auto* items = rig->GetComponent<game::KeyItems>(); items && items->Explosives) {
        if (!result_.explosives) result_.explosivesAt = now;
        result_.explosives = true;
        Reach(world, Stage::Explosives);
    }
    if (game::KeyZone* zone = bot::EntranceZone(world)) {
        if (result_.countdownAt < 0 && zone->TrigerObject6 && zone->TrigerObject6->activeSelf())
            result_.countdownAt = now;
        if (!result_.blast && zone->TrigerObject3 && zone->TrigerObject3->activeSelf()) {
            result_.blast = true;
            result_.blastAt = now;
            Reach(world, Stage::Blast);
        }
    }
    if (engine::GameObject* boss = bot::Boss(world)) {
        auto* logic = boss->GetComponent<game::ZombieLogic>();
        // Absent lasts until the boss is first seen, so the stage is reported on that frame alone.
        // A run that never meets the boss ends with "absent".
        if (result_.boss == AutoplayResult::Boss::Absent) Reach(world, Stage::Boss);
        result_.boss = logic->life > 0 ? AutoplayResult::Boss::Alive : AutoplayResult::Boss::Dead;
    } else if (result_.boss == AutoplayResult::Boss::Alive) {
        result_.boss = AutoplayResult::Boss::Dead;  // removed a while after its death
    }
    if (!result_.won && bot::Showing(rig, "Objectives/EndGame")) {
        result_.won = true;
        result_.wonAt = now;
        Reach(world, Stage::Won);
    }

    // Drops the references to removed bodies. The number of kills is kept apart in result_ and
    // does not shrink with the list.
    dead_.erase(std::remove_if(dead_.begin(), dead_.end(), [](auto& r) { return !r; }),
                dead_.end());
    // A dead zombie can stay in the world for many frames, and the boss may turn up among the
    // tagged enemies as well; looking in dead_ first keeps each body to a single kill.
    auto count = [&](engine::GameObject* o) {
        auto* zombie = o->GetComponent<game::ZombieLogic>();
        if (!zombie || !(zombie->Dead || zombie->life <= 0)) return;
        if (std::find(dead_.begin(), dead_.end(), o) != dead_.end()) return;
        dead_.emplace_back(o);
        ++result_.kills;
    };
    for (engine::GameObject* o : senses_.Tagged(world, "Enemy")) count(o);
    if (engine::GameObject* boss = bot::Boss(world)) count(boss);
}

// The run is over 1.5 seconds after the return to the menu: left at 200 s, this turns true at
// 201.5 s. The wait leaves frames for the last picture, queued by Read.
bool AutoplayBot::AfterFrame(engine::World& world) {
    Read(world);
    return result_.leftAt >= 0 && world.time().time - result_.leftAt >= kMenuPause;
}

std::string AutoplayBot::Summary() const {
    const char* boss = result_.boss == AutoplayResult::Boss::Absent  ? "absent"
                       : result_.boss == AutoplayResult::Boss::Alive ? "alive"
                                                                     : "dead";
    // A win outranks a defeat, so a player struck down after the end-game message is still
    // reported as "won".
    const char* outcome = result_.won ? "won" : result_.down ? "down" : "alive";
    // The default bot's line names no bot; another's says which it is.
    const std::string bot = std::string_view(policy_->name()) == "perfect"
                                ? ""
                                : std::string(" bot=") + policy_->name();
    char line[352];
    // snprintf cuts the line to the buffer's size, so a very long scene name would cost the fields
    // at the end, the outcome first.
    std::snprintf(line, sizeof line,
                  "autoplay:%s seconds=%.1f frames=%ld scene=%s stage=%s kills=%d health=%d "
                  "lowest=%d bullets=%d magazines=%d pickups=%d explosives=%d blast=%d boss=%s "
                  "faults=%d outcome=%s",
                  bot.c_str(), result_.seconds, result_.frames, result_.scene.c_str(),
                  StageName(result_.stage), result_.kills, result_.health, result_.lowest,
                  result_.bullets, result_.magazines, result_.pickups, result_.explosives ? 1 : 0,
                  result_.blast ? 1 : 0, boss, result_.faults, outcome);
    return line;
}

}  // namespace app
