// The autoplay bot: plays as a person would, through the same inputs a player has (the
// pointer on the flat screen, the head's orientation and the screen's touch and keys in the
// headset), never by writing game state. In the menu "start" it clicks its way through the
// consent, the quality, the movement mode, the speed and "Go" with the mouse pointer. In the
// level it reads the world only to decide where to look: it gazes at the objectives panel's
// close button, at the automatic-walking button, then at the nearest zombie that threatens it,
// so the gaze gun fires, and walks toward the farm and the base between fights.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/Ref.h"

namespace engine {
class World;
class GameObject;
class ScriptedHeadPose;
}  // namespace engine

namespace app {

// What the bot answers in the menu.
struct MenuChoices {
    bool personalisedAds = false;  // the consent's answer, when it is asked
    int quality = 2;               // 0 very low .. 3 high, the menu's quality buttons
    int moveMode = 1;              // 1 gaze movement, 2 joystick movement
    int speed = 2;                 // 1 slow, 2 normal, 3 fast
};

struct AutoplayOptions {
    double seconds = 120;   // of game time
    std::string shotsDir;   // screenshots go here when set...
    double shotEvery = 10;  // ...every this many seconds of game time
    bool headless = false;
    bool fast = false;
    int width = 1280, height = 720;
    int quality = -1;  // a graphics quality level set before play; -1 keeps the scene's
    MenuChoices menu;
    std::function<void(engine::World&)> afterFrame;  // tests look at each frame here
};

struct AutoplayResult {
    double seconds = 0;
    long frames = 0;
    int kills = 0;
    int health = 0;
    int bullets = 0;
    int magazines = 0;
    int faults = 0;
    bool down = false;
    double closedAt = -1;              // game time at which the objectives panel was seen closed
    double releasedAt = -1;            // ...and the zombies seen released
    double walkingAt = -1;             // ...and the automatic walking seen on
    double goAt = -1;                  // ...and "Go" clicked in the menu
    double levelAt = -1;               // ...and the level seen running, its loading screen gone
    std::vector<std::string> clicked;  // the menu's buttons, in the order the bot clicked them
    int exitCode = 0;                  // of the play loop
};

class AutoplayBot {
  public:
    explicit AutoplayBot(engine::World& world, MenuChoices menu = {});

    // The bot's hands, before each frame: where the head turns, what it presses.
    void BeforeFrame(engine::World& world);
    // After each frame: what it saw happen. True once the player is down.
    bool AfterFrame(engine::World& world);

    const AutoplayResult& result() const { return result_; }
    // The closing line: "autoplay: seconds=... outcome=alive|down".
    std::string Summary() const;

  private:
    enum class Phase { Reading, Closing, Walking, Playing };

    engine::GameObject* Rig(engine::World& world) const;
    void Menu(engine::World& world);
    engine::GameObject* Threat(engine::World& world, engine::GameObject& camera);
    void LookAt(engine::World& world, glm::vec3 point);
    void Turn(float dt);
    void Read(engine::World& world);

    engine::ScriptedHeadPose* head_ = nullptr;
    MenuChoices menu_;
    bool mouseDown_ = false;  // the pointer's button is held on a menu button
    double nextClick_ = 0;    // a person takes a moment between clicks
    double levelStart_ = -1;
    Phase phase_ = Phase::Reading;
    float yaw_ = 0, pitch_ = 0;          // where the head points now, relative to the rig
    float wantYaw_ = 0, wantPitch_ = 0;  // where it is turning to
    double phaseStart_ = 0;
    bool joystick_ = false;  // the rig in use walks by keys, not by gaze
    bool walkKeyDown_ = false;
    int waypoint_ = 0;                     // of the route walked between fights
    engine::ObjectRef target_;             // the zombie being shot
    std::vector<engine::ObjectRef> dead_;  // zombies already counted as kills
    AutoplayResult result_;
};

// Plays the world's loaded level with the bot for options.seconds and prints the closing line.
// Returns 0, or 1 after a scene fault or a failure of the play loop.
int Autoplay(engine::World& world, const AutoplayOptions& options, AutoplayResult* out = nullptr);

}  // namespace app
