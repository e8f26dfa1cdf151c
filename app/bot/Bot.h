// The autoplay bot: plays a whole run as a person would, through the same inputs a player has
// (the head's orientation, the gaze on in-world buttons, the screen's touch, the stick and the
// keys), never by writing game state. It reads the world only to decide where to look and
// where to go.
//
// This is the run's stage machine. In the menu "start" it clicks its way with the mouse pointer
// through the consent, the quality, the movement mode, the speed and "Go". In the level it reads
// the objectives panel and closes it, starts walking (the gaze rig by its automatic-walking
// button, the joystick rig by the stick), reads an info point, takes a pick-up when hurt or
// short of magazines, takes the explosives from the barn, carries them to the base entrance,
// steps back while the countdown runs, waits out the blast, shoots the boss and, once the
// end-game message shows (or the game-over panel), leaves for the menu through that panel's
// menu button. Zombies it attends to are shot on the way: the gaze gun fires by itself where
// the gaze rests, the touch gun while the bot holds a touch with the zombie in its sights. A
// policy that would rather fight standing has the gaze rig's walk stopped by the gaze on the
// rig's STOP button, and started again on AUTO once it is calm.
//
// What it attends to and how its head moves is its policy's (app/bot/Policy.h); what it reads
// of the world is the perception's, and how it turns and walks the steering's.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/bot/Perception.h"
#include "app/bot/Policy.h"
#include "app/bot/Result.h"
#include "app/bot/Steering.h"
#include "engine/core/Ref.h"

namespace engine {
class World;
class GameObject;
}  // namespace engine

namespace app {

class AutoplayBot {
  public:
    // A bot of the named policy; an unknown name plays "perfect" (the command line refuses
    // one before it gets here: see IsBotPolicy).
    // Without hands the bot only watches (a replay of its run): it takes no head, presses
    // nothing, and still notices, logs and sums up the run as it did when it played it.
    explicit AutoplayBot(engine::World& world, MenuChoices menu = {},
                         std::string_view policy = "perfect", bool hands = true);
    ~AutoplayBot();

    // The bot's hands, before each frame: where the head turns, what it presses.
    void BeforeFrame(engine::World& world);
    // After each frame: what it saw happen. True once the run is over (back in the menu after
    // the end or the game over).
    bool AfterFrame(engine::World& world);
    // The name of a picture to keep of the coming frame ("" for none): one per stage reached.
    std::string ShotWanted();

    const AutoplayResult& result() const { return result_; }
    const char* policy() const { return policy_->name(); }
    // The closing line: "autoplay: seconds=... outcome=won|down|alive", with "bot=NAME" after
    // "autoplay:" for a policy other than "perfect".
    std::string Summary() const;

  private:
    enum class Phase { Reading, Closing, Walking, Playing, Leaving };

    void Menu(engine::World& world);
    void EnterLevel(engine::World& world, engine::GameObject& rig);
    void Level(engine::World& world, engine::GameObject& rig);
    void Read(engine::World& world);
    // The zombie attended to, unless the shots have not reached it for a while: then it is
    // left alone a while, and null comes back.
    engine::GameObject* KeepTo(engine::World& world, engine::GameObject* zombie,
                               const bot::Habits& habits);
    // The head on its body; on the joystick rig a touch while it is in the sights.
    void Shoot(engine::World& world, engine::GameObject& rig, engine::GameObject& camera,
               engine::GameObject& zombie, const bot::Habits& habits);
    // Rests the gaze on the rig's button at that path, while it shows and until the patience
    // for it runs out; false when it does not.
    bool Press(engine::World& world, engine::GameObject& rig, const char* path);
    void Reach(engine::World& world, Stage stage);

    std::unique_ptr<bot::Policy> policy_;
    bot::Perception senses_;
    bot::Steering steering_;
    MenuChoices menu_;
    bool hands_ = true;
    bool mouseDown_ = false;  // the pointer's button is held on a menu button
    double nextClick_ = 0;    // a person takes a moment between clicks
    Phase phase_ = Phase::Reading;
    double levelStart_ = -1;
    double phaseStart_ = 0;
    const char* pressing_ = nullptr;  // the walking button the gaze rests on, and since when
    double pressingSince_ = 0, pressedAt_ = -1;
    double panelSeenAt_ = -1;  // the objectives panel was seen open again (an info point)
    bool infoRead_ = false;
    bool loadingSeen_ = false;
    bool healthSeen_ = false;  // the rig's health has been read (for the lowest)
    std::string loading_;      // the scene the loading screen is changing to
    engine::ObjectRef rig_;    // the rig of the level being played
    engine::ObjectRef aimed_;  // the zombie being shot, and whether the shots reach it
    float aimedLife_ = 0;
    double aimedSince_ = 0;
    double aimedFor_ = 0;                     // seconds the head was on it
    std::vector<engine::ObjectRef> dead_;     // zombies already counted as kills
    std::vector<engine::ObjectRef> pickups_;  // the level's pick-ups, to count those taken
    std::vector<std::string> shots_;          // pictures wanted, oldest first
    AutoplayResult result_;
};

// True for a policy name the bot knows: "perfect" or "human".
bool IsBotPolicy(std::string_view name);

}  // namespace app
