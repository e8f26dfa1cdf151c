// What a bot's run is asked to choose in the menu, and what it saw happen: the stages it
// reached, when each step of the level came, the counts it read off the rig.
#pragma once

#include <string>
#include <vector>

namespace app {

// What the bot answers in the menu.
struct MenuChoices {
    bool personalisedAds = false;  // the consent's answer, when it is asked
    int quality = 2;               // 0 very low .. 3 high, the menu's quality buttons
    int moveMode = 1;              // 1 gaze movement, 2 joystick movement
    int speed = 0;                 // 1 slow, 2 normal, 3 fast; 0 the policy's own choice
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
    int lowest = 0;  // the lowest health seen in the level (0 before it)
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

}  // namespace app
