/*
 * Places the panel in the menu, switches its list and opens store links. The constructor fills
 * both links from the configuration, and Describe exposes them as fields and the three actions as
 * methods callable by name. Start must find the canvas, or it raises a scene fault.
 */
#include "game/promotion/MoreGames.h"

#include "engine/core/World.h"
#include "engine/links/Links.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "game/promotion/PromotionConfig.h"

namespace game {

MoreGames::MoreGames()
    : storeLinkPrefix(PromotionConfig{}.storeLinkPrefix),
      dustrunnerLink(PromotionConfig{}.dustrunnerLink) {}

void MoreGames::Describe(engine::Type<MoreGames>& t) {
    t.field("MoreGamesList", &MoreGames::MoreGamesList);
    t.field("MoreGamesOpenButton", &MoreGames::MoreGamesOpenButton);
    t.field("MoreGamesCloseButton", &MoreGames::MoreGamesCloseButton);
    t.field("storeLinkPrefix", &MoreGames::storeLinkPrefix);
    t.field("dustrunnerLink", &MoreGames::dustrunnerLink);
    t.method("openMoreGamesList", &MoreGames::openMoreGamesList);
    t.method("closeMoreGamesList", &MoreGames::closeMoreGamesList);
    t.method("redirect", &MoreGames::redirect);
}

void MoreGames::Start() {
    engine::GameObject* canvas = world().Find("CanvasMainMenu");
    if (!canvas) throw engine::SceneFault("no active object named \"CanvasMainMenu\"");
    // The parent is set before the position, because a local position is measured from the parent.
    transform().SetParent(&canvas->transform(), false);
    transform().SetLocalPosition({0.f, 0.f, 20.f});
    auto* rect = GetComponent<engine::RectTransform>();
    // A panel without a RectTransform is given one, so that it can be sized to the screen.
    if (!rect) rect = &gameObject().AddComponent<engine::RectTransform>();
    rect->SetSize(world().Service<engine::Screen>().size());
}

void MoreGames::openMoreGamesList() {
    // The button and the list are switched in opposite directions here and in closeMoreGamesList,
    // so one of them shows at a time.
    MoreGamesOpenButton->SetActive(false);
    MoreGamesList->SetActive(true);
}

void MoreGames::closeMoreGamesList() {
    MoreGamesOpenButton->SetActive(true);
    MoreGamesList->SetActive(false);
}

void MoreGames::redirect(std::string redirectPromo) {
    // The key is appended as it comes: "Gearwhistle" gives the prefix followed by "Gearwhistle".
    // The exact key "Dustrunner" opens its own link instead.
    const std::string link = storeLinkPrefix + redirectPromo;
    Log("link " + link);
    world().Service<engine::Links>().Open(redirectPromo == "Dustrunner" ? dustrunnerLink : link);
}

}  // namespace game
