// The autoplay bot: plays a whole run as a person would, through the same inputs a player has
// (the head's orientation, the gaze on in-world buttons, the screen's touch, the stick and the
// keys), never by writing game state. It reads the world only to decide where to look and
// where to go.
//
// In the menu "start" it clicks its way with the mouse pointer through the consent, the
// quality, the movement mode, the speed and "Go". In the level it reads the objectives panel and
// closes it, starts walking (the gaze rig by its automatic-walking button, the joystick rig by the
// stick), reads an info point, takes a pick-up when hurt or short of magazines, takes the
// explosives from the barn, carries them to the base entrance, steps back while the countdown runs,
// waits out the blast, shoots the boss and, once the end-game message shows (or the game-over
// panel), leaves for the menu through that panel's menu button. Zombies that come for it are shot
// on the way: the gaze gun fires by itself where the gaze rests, the touch gun while the bot holds
// a touch with the zombie in its sights.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/Ref.h"
#include "engine/replay/Recording.h"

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
    int speed = 3;                 // 1 slow, 2 normal, 3 fast
};

struct AutoplayOptions {
    double seconds = 900;  // of game time at most; the run ends sooner back in the menu
    std::string shotsDir;  // screenshots go here when set: one at each stage...
    double shotEvery = 0;  // ...and one every this many seconds of game time (0: none)
    bool headless = false;
    bool fast = false;
    int width = 1280, height = 720;
    int quality = -1;  // a graphics quality level set before play; -1 keeps the scene's
    MenuChoices menu;
    std::function<void(engine::World&)> afterFrame;  // tests look at each frame here
    std::string record;                              // record the run into this file
    engine::RecordingHeader recording;               // ...with this header
};

// How far the run got, in the order a run goes.
enum class Stage { Menu, Level, Explosives, Blast, Boss, Won };
const char* StageName(Stage stage);

struct AutoplayResult {
    double seconds = 0;
    long frames = 0;
    std::string scene;  // the scene at the end
    Stage stage = Stage::Menu;
    int kills = 0;
    int health = 0;  // as last seen in the level
    int bullets = 0;
    int magazines = 0;  // spare magazines (the touch gun's reserve in whole magazines)
    int pickups = 0;
    bool explosives = false;
    bool blast = false;
    enum class Boss { Absent, Alive, Dead } boss = Boss::Absent;
    int faults = 0;
    bool loadFailed = false;           // a scene change behind the loading screen did not arrive
    bool down = false;                 // the player was seen at 0 health
    bool won = false;                  // the end-game message was seen
    double closedAt = -1;              // game time at which the objectives panel was seen closed
    double releasedAt = -1;            // ...and the zombies seen released
    double walkingAt = -1;             // ...and the walking seen on
    double explosivesAt = -1;          // ...and the explosives taken
    double countdownAt = -1;           // ...and the countdown started
    double blastAt = -1;               // ...and the blast seen
    double wonAt = -1;                 // ...and the end-game message seen
    double leftAt = -1;                // ...and the menu "start" reached again after the end
    double goAt = -1;                  // ...and "Go" clicked in the menu
    double levelAt = -1;               // ...and the level seen running, its loading screen gone
    std::vector<std::string> clicked;  // the menu's buttons, in the order the bot clicked them
    int exitCode = 0;                  // of the play loop
};

class AutoplayBot {
  public:
    // Without hands the bot only watches (a replay of its run): it takes no head, presses
    // nothing, and still notices, logs and sums up the run as it did when it played it.
    explicit AutoplayBot(engine::World& world, MenuChoices menu = {}, bool hands = true);

    // The bot's hands, before each frame: where the head turns, what it presses.
    void BeforeFrame(engine::World& world);
    // What it notices before each frame, hands or not: a level it has just entered. Returns
    // the rig of the level in play, if any.
    engine::GameObject* Notice(engine::World& world);
    // After each frame: what it saw happen. True once the run is over (back in the menu after
    // the end or the game over).
    bool AfterFrame(engine::World& world);
    // The name of a picture to keep of the coming frame ("" for none): one per stage reached.
    std::string ShotWanted();

    const AutoplayResult& result() const { return result_; }
    // The closing line: "autoplay: seconds=... outcome=won|down|alive".
    std::string Summary() const;

  private:
    enum class Phase { Reading, Closing, Walking, Playing, Leaving };

    engine::GameObject* Rig(engine::World& world) const;
    void Menu(engine::World& world);
    void EnterLevel(engine::World& world, engine::GameObject& rig);
    void Level(engine::World& world, engine::GameObject& rig);
    engine::GameObject* Threat(engine::World& world, engine::GameObject& camera);
    bool Visible(engine::World& world, glm::vec3 eye, engine::GameObject& target) const;
    bool Goal(engine::World& world, engine::GameObject& rig, glm::vec3* where);
    void LookAt(engine::World& world, glm::vec3 point);
    void WalkTo(engine::World& world, engine::GameObject& rig, glm::vec3 point);
    void Hands(engine::World& world, bool walk, bool fire);
    void Turn(float dt);
    void Read(engine::World& world);
    void Reach(engine::World& world, Stage stage);

    engine::ScriptedHeadPose* head_ = nullptr;
    MenuChoices menu_;
    bool mouseDown_ = false;  // the pointer's button is held on a menu button
    double nextClick_ = 0;    // a person takes a moment between clicks
    Phase phase_ = Phase::Reading;
    float yaw_ = 0, pitch_ = 0;          // where the head points now, relative to the rig
    float wantYaw_ = 0, wantPitch_ = 0;  // where it is turning to
    double levelStart_ = -1;
    double phaseStart_ = 0;
    double panelSeenAt_ = -1;  // the objectives panel was seen open again (an info point)
    bool joystick_ = false;    // the rig in use walks by the stick, not by gaze
    bool stickOn_ = false;     // the stick is pushed forward (with the run key)
    bool touchOn_ = false;     // a finger is on the screen
    double touchAt_ = -1;
    bool infoRead_ = false;
    bool loadingSeen_ = false;
    std::string loading_;       // the scene the loading screen is changing to
    engine::ObjectRef rig_;     // the rig of the level being played
    engine::ObjectRef target_;  // the zombie being shot
    engine::ObjectRef aimed_;   // ...and whether the shots reach it
    float aimedLife_ = 0;
    double aimedSince_ = 0;
    std::vector<std::pair<engine::ObjectRef, double>> ignored_;  // out of reach, until then
    engine::ObjectRef goal_;                   // the pick-up, item or zone being walked to
    std::vector<engine::ObjectRef> dead_;      // zombies already counted as kills
    std::vector<engine::ObjectRef> pickups_;   // the level's pick-ups, to count those taken
    std::vector<std::string> shots_;           // pictures wanted, oldest first
    std::vector<engine::GameObject*> tagged_;  // what a look-up by tag found; its room is reused
    AutoplayResult result_;
};

// Plays the world's loaded scene with the bot for at most options.seconds and prints the
// closing line. Returns 0, or 1 after a scene fault, a failed load or a failure of the loop.
int Autoplay(engine::World& world, const AutoplayOptions& options, AutoplayResult* out = nullptr);

}  // namespace app
