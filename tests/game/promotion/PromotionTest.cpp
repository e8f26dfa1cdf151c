// The promotion button's pick rule and links, the more-games panel's place, size, list and
// links, and the developer-page and rating buttons, in small worlds built in code.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/links/Links.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "engine/ui/Text.h"
#include "game/Types.h"
#include "game/promotion/MoreGames.h"
#include "game/promotion/OtherGames.h"
#include "game/promotion/PromotionButton.h"
#include "game/promotion/PromotionConfig.h"
#include "game/promotion/RateIt.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Default settings, the same ones the components start with, so the expected links follow a change
// of the defaults.
const game::PromotionConfig kConfig;

// Base of the fixtures below: a world with the game's types and an opener that records links
// instead of opening them. It runs no frame, so a derived fixture can finish its wiring before
// anything starts.
struct MenuWorld {
    engine::World world;
    engine::RecordingLinkOpener* links = nullptr;
    MenuWorld() {
        game::RegisterTypes(world.types());
        auto rec = std::make_unique<engine::RecordingLinkOpener>();
        // Taken before the move empties rec; the Links service owns the opener from then on.
        links = rec.get();
        world.Service<engine::Links>().SetOpener(std::move(rec));
    }
};

// The button with its label and the five pictures, started.
struct PromotionFixture : MenuWorld {
    game::PromotionButton* button = nullptr;
    engine::Text* label = nullptr;
    engine::Image* image = nullptr;
    PromotionFixture() {
        auto& labelObject = world.CreateObject("PromoLabel");
        label = &labelObject.AddComponent<engine::Text>();
        auto& o = world.CreateObject("PromotedGame");
        image = &o.AddComponent<engine::Image>();
        button = &o.AddComponent<game::PromotionButton>();
        button->Text = &labelObject;
        // The order here is the entry number: 0 is Meadowlark and 4 is Gravemarch. Each path
        // carries that number, so a test can read from the shown picture which entry was picked.
        engine::Sprite* pictures[] = {&button->Meadowlark, &button->Gearwhistle,
                                      &button->Fernhollow, &button->Dustrunner,
                                      &button->Gravemarch};
        for (int i = 0; i < 5; ++i) pictures[i]->path = "pictures/" + std::to_string(i) + ".png";
        // The first frame starts the button, which makes its first pick at once. Label and
        // pictures must therefore be set before it.
        world.Tick(0.02f);
    }
    // Seeds the world so that the next draw from 0 to 4 is `draw`.
    void NextDrawIs(int draw) {
        // Tries seeds 1 to 9999 on a separate generator until its first draw is the wanted one,
        // then gives that seed to the world. It holds only if nothing else draws from the world's
        // generator before the pick.
        for (uint64_t seed = 1; seed < 10000; ++seed) {
            engine::Random probe(seed);
            if (probe.Int(0, 4) == draw) {
                world.random().Seed(seed);
                return;
            }
        }
        // FAIL leaves only this function; the calling test runs on with the failure recorded.
        FAIL() << "no seed draws " << draw;
    }
};

TEST(PromotionButton, FirstPickShowsGravemarchAndAPressOpensItsPage) {
    PromotionFixture f;
    EXPECT_EQ(f.button->activePromo, 4);
    // The first pick has used up its special case, so later calls of changeActivePromo follow the
    // draw.
    EXPECT_FALSE(f.button->firstPass);
    EXPECT_EQ(f.label->text, "Gravemarch");
    EXPECT_EQ(f.image->sprite.path, "pictures/4.png");
    f.button->Redirect();
    EXPECT_THAT(f.links->launched, ElementsAre(kConfig.storeLinkPrefix + "Gravemarch"));
}

TEST(PromotionButton, LaterPicksPassADrawOfZeroOnToEntryOne) {
    // Draws 0 and 1 both show entry 1, so Meadowlark, entry 0, is not shown for any of the five
    // draws.
    const struct {
        int draw, shown;
        const char* title;
    } cases[] = {{0, 1, "Gearwhistle"},
                 {1, 1, "Gearwhistle"},
                 {2, 2, "Fernhollow"},
                 {3, 3, "Dustrunner"},
                 {4, 4, "Gravemarch"}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.draw);
        // A new fixture for each row keeps the pick of one row from reaching the next.
        PromotionFixture f;
        f.NextDrawIs(c.draw);
        f.button->changeActivePromo();
        EXPECT_EQ(f.button->activePromo, c.shown);
        EXPECT_EQ(f.label->text, c.title);
        EXPECT_EQ(f.image->sprite.path, "pictures/" + std::to_string(c.shown) + ".png");
    }
}

TEST(PromotionButton, APressOpensThePageOfWhatIsShown) {
    PromotionFixture f;
    f.NextDrawIs(3);
    f.button->changeActivePromo();
    f.button->Redirect();  // Dustrunner's page is configured whole
    // Forced past the last entry, which a pick would not do, to reach the press that has nothing
    // to open.
    f.button->activePromo = 7;
    f.button->Redirect();  // outside 0..4: nothing
    // Two presses and a single link: the list would hold a second element had the press at 7
    // opened anything.
    EXPECT_THAT(f.links->launched, ElementsAre(kConfig.dustrunnerLink));
}

// A panel as the bundle brings it: its own rectangle, a list and its two buttons.
struct PanelFixture : MenuWorld {
    engine::GameObject* canvas = nullptr;
    engine::GameObject* panel = nullptr;
    engine::GameObject *list = nullptr, *open = nullptr;
    game::MoreGames* more = nullptr;
    PanelFixture() {
        world.Service<engine::Screen>().SetSize(800, 480);
        canvas = &world.CreateObject("CanvasMainMenu");
        canvas->AddComponent<engine::RectTransform>();
        canvas->AddComponent<engine::Canvas>();
        panel = &world.CreateObject("moregames");
        // Position and size differ on purpose from what the panel must end up with, so a start
        // that left them alone would fail the first test.
        panel->transform().SetPosition({5, 6, 7});
        panel->AddComponent<engine::RectTransform>().sizeDelta = {300, 200};
        list = &world.CreateObject("MoreGamesList", &panel->transform());
        list->SetActive(false);
        open = &world.CreateObject("MoreGamesOpenButton", &panel->transform());
        more = &panel->AddComponent<game::MoreGames>();
        more->MoreGamesList = list;
        more->MoreGamesOpenButton = open;
        // Starts the panel. By now the canvas exists under the name the panel looks for, and the
        // list and button are wired.
        world.Tick(0.02f);
    }
};

TEST(MoreGames, HangsUnderTheMenuCanvasAndCoversTheScreen) {
    PanelFixture f;
    EXPECT_EQ(f.panel->transform().parent(), &f.canvas->transform());
    // The position (5, 6, 7) from the fixture is gone; 20 is the depth within the canvas.
    EXPECT_EQ(f.panel->transform().localPosition(), glm::vec3(0, 0, 20));
    EXPECT_EQ(f.panel->GetComponent<engine::RectTransform>()->size(), glm::vec2(800, 480));
}

TEST(MoreGames, OpensAndClosesItsList) {
    PanelFixture f;
    // List and opening button are always in opposite states: opening hides the button and shows
    // the list, closing turns both back.
    f.more->openMoreGamesList();
    EXPECT_FALSE(f.open->activeSelf());
    EXPECT_TRUE(f.list->activeSelf());
    f.more->closeMoreGamesList();
    EXPECT_TRUE(f.open->activeSelf());
    EXPECT_FALSE(f.list->activeSelf());
}

TEST(MoreGames, RedirectLogsTheComposedLinkAndOpensDustrunnersOwnPage) {
    PanelFixture f;
    f.more->redirect("Gearwhistle");
    f.more->redirect("Dustrunner");
    EXPECT_EQ(f.world.log().Count("link " + kConfig.storeLinkPrefix + "Gearwhistle"), 1u);
    // The log holds the composed link even for Dustrunner, while the link opened is the configured
    // one. The two checks differ for this title only.
    EXPECT_EQ(f.world.log().Count("link " + kConfig.storeLinkPrefix + "Dustrunner"), 1u);
    EXPECT_THAT(f.links->launched,
                ElementsAre(kConfig.storeLinkPrefix + "Gearwhistle", kConfig.dustrunnerLink));
}

TEST(MoreGames, WithoutTheMenuCanvasItIsASceneFault) {
    MenuWorld w;
    auto& panel = w.world.CreateObject("moregames");
    panel.AddComponent<game::MoreGames>();
    w.world.Tick(0.02f);
    // No canvas was created, so the panel stays at the root, and the one log line names the object
    // that was not found.
    EXPECT_EQ(panel.transform().parent(), nullptr);
    EXPECT_EQ(w.world.log().Count("CanvasMainMenu"), 1u);
}

TEST(StoreButtons, OpenTheDeveloperPageAndTheRatingPage) {
    MenuWorld w;
    auto& other = w.world.CreateObject("OtherGames").AddComponent<game::OtherGames>();
    auto& rate = w.world.CreateObject("RateIt").AddComponent<game::RateIt>();
    // No frame has run: Redirect works without the components having been started.
    other.Redirect();
    rate.Redirect();
    // ElementsAre also checks the order, so the developer page must come first and Meadowlark's
    // page second.
    EXPECT_THAT(w.links->launched,
                ElementsAre(kConfig.developerPage, kConfig.storeLinkPrefix + "Meadowlark"));
}

TEST(StoreButtons, ALinkTheSceneSetsIsCheckedBeforeItOpens) {
    MenuWorld w;
    auto& other = w.world.CreateObject("OtherGames").AddComponent<game::OtherGames>();
    // Replaces the default page with a link of another scheme, as scene data could.
    other.developerPage = "javascript:alert(1)";
    other.Redirect();
    // The refusal comes before the opener is called, so the recorder stays empty and the log
    // quotes the refused link once.
    EXPECT_THAT(w.links->launched, IsEmpty());
    EXPECT_EQ(w.world.log().Count("link refused: javascript:alert(1)"), 1u);
}

}  // namespace
