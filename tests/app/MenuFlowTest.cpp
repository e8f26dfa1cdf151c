// A run as the game ships it: the menu "start", the consent and the menu's chain clicked with
// the pointer by the bot, "Go", the loading screen, the level with the rig and the walking
// speed chosen, then game over and the menu's button back to "start".
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "app/Autoplay.h"
#include "engine/Engine.h"
#include "engine/audio/AudioDevice.h"
#include "engine/core/World.h"
#include "engine/loading/SceneLoader.h"
#include "engine/nav/NavigationSystem.h"
#include "engine/render/QualitySettings.h"
#include "engine/ui/Text.h"
#include "game/Types.h"
#include "game/level/StageManager.h"
#include "game/menu/SetGraphic.h"
#include "game/player/GVRButton.h"
#include "game/player/MoveScript.h"
#include "game/player/PlayerHealth.h"

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr float kFrame = 1.f / 60.f;

struct Game {
    engine::World world{7};

    Game() {
        engine::SelectNullAudioDriver();
        world.assets().SetRoot(DEADGAZE_ASSETS_DIR);
        game::RegisterTypes(world.types());
        engine::ConnectEngine(world);
        world.Service<engine::NavigationSystem>().SetCacheDir("");  // the shipped mesh only
        world.Service<engine::SceneLoader>().paceSeconds = kFrame;
    }
    game::StageManager* Stage() {
        engine::GameObject* o = world.Find("StageManager");
        return o ? o->GetComponent<game::StageManager>() : nullptr;
    }
    bool LogHas(const std::string& part) {
        for (auto& line : world.log().lines())
            if (line.find(part) != std::string::npos) return true;
        return false;
    }
};

TEST(MenuFlow, FromTheMenuThroughTheLoadingScreenIntoTheLevelAndBackAfterGameOver) {
    Game g;
    ASSERT_TRUE(g.world.LoadSceneNow("start"));
    app::MenuChoices choices;
    choices.quality = 1;
    choices.moveMode = 1;
    choices.speed = 3;
    app::AutoplayBot bot(g.world, choices);
    bool sawScreen = false;
    while (bot.result().levelAt < 0 && g.world.time().time < 60) {
        bot.BeforeFrame(g.world);
        g.world.Tick(kFrame);
        bot.AfterFrame(g.world);
        auto& loader = g.world.Service<engine::SceneLoader>();
        sawScreen |= loader.busy() && loader.screen() != nullptr;
    }
    ASSERT_GE(bot.result().levelAt, 0) << "never reached the level";
    EXPECT_THAT(bot.result().clicked,
                ElementsAre("EuropeButton", "NonPersonalisedButton", "Low", "GazeButton",
                            "ProceedButton", "Fast", "GoButton"));
    EXPECT_TRUE(sawScreen);
    EXPECT_TRUE(g.LogHas("loading: \"CountrySide\" done"));
    EXPECT_THAT(g.world.log().lines(), Contains("fireInterstitial"));

    // What the menu stored is what the level took.
    EXPECT_EQ(g.world.settings().GetInt("GDPR", 0), -1);
    EXPECT_EQ(g.world.settings().GetInt("MoveMode", 1), 1);
    EXPECT_FLOAT_EQ(g.world.settings().GetFloat("Speed", 2), 3.f);
    EXPECT_EQ(g.world.Service<engine::QualitySettings>().GetQualityLevel(), 1);
    EXPECT_EQ(g.world.sceneName(), "CountrySide");
    game::StageManager* stage = g.Stage();
    ASSERT_NE(stage, nullptr);
    engine::GameObject* rig = stage->ActivePlayer.get();
    ASSERT_NE(rig, nullptr);
    EXPECT_EQ(rig->name(), "Player");
    EXPECT_EQ(g.world.Find("FirstPersonPlayer"), nullptr);
    EXPECT_FLOAT_EQ(rig->RequireComponent<game::MoveScript>().movementSpeed, 3.f);
    EXPECT_EQ(g.world.Service<engine::NavigationSystem>().meshSource(),
              engine::NavMeshSource::Shipped);

    // Game over, and the game-over panel's menu button, gazed at, leads back to the menu.
    rig->RequireComponent<game::PlayerHealth>().healthCount = 0;
    g.world.RunFrames(2, kFrame);
    engine::Transform* button = rig->transform().Find("GameOver/MenuButton");
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->gameObject().activeInHierarchy());
    button->gameObject().RequireComponent<game::GVRButton>().GvrOn();
    // The interstitial shown on the way covers the menu and holds it still until it closes.
    bool heldUnderTheAd = false;
    for (int i = 0; i < 900 && (g.world.sceneName() != "start" || g.world.paused()); ++i) {
        g.world.Tick(kFrame);
        heldUnderTheAd |= g.world.paused() && g.world.Find("House Ad Interstitial") != nullptr;
    }
    ASSERT_EQ(g.world.sceneName(), "start");
    EXPECT_TRUE(heldUnderTheAd);
    g.world.RunFrames(2, kFrame);
    EXPECT_EQ(g.world.Find("Consent"), nullptr);  // answered: the menu shows at once
    engine::GameObject* menu = g.world.Find("CanvasMainMenu");
    ASSERT_NE(menu, nullptr);
    EXPECT_NE(g.world.Find("Loading"), nullptr);  // its countdown runs again
    EXPECT_NE(g.world.Find("GDPRSettings"), nullptr);
}

// A movement-mode button with a value the menu does not know keeps what was stored, and the
// level then takes the joystick rig for a stored 2.
TEST(MenuFlow, AnUnknownMovementModeKeepsTheStoredJoystickRig) {
    Game g;
    g.world.settings().SetInt("GDPR", 1);
    g.world.settings().SetInt("MoveMode", 2);
    ASSERT_TRUE(g.world.LoadSceneNow("start"));
    g.world.Tick(kFrame);
    g.world.Find("CanvasMainMenu")->RequireComponent<game::SetGraphic>().ChooseMoveMode(0);
    EXPECT_NE(g.world.Find("Gaze Movement"), nullptr);
    ASSERT_TRUE(g.world.Service<engine::SceneLoader>().ChangeScene("CountrySide"));
    for (int i = 0; i < 3000 && g.world.Service<engine::SceneLoader>().busy(); ++i)
        g.world.Tick(kFrame);
    g.world.Tick(kFrame);
    ASSERT_EQ(g.world.sceneName(), "CountrySide");
    ASSERT_NE(g.Stage(), nullptr);
    EXPECT_EQ(g.Stage()->ActivePlayer->name(), "FirstPersonPlayer");
    EXPECT_EQ(g.world.Find("Player"), nullptr);
}

}  // namespace
