/*
 * Opens the address in `developerPage` through the link service; the constructor fills it from the
 * configuration, and Describe exposes both the field and Redirect by name.
 */
#include "game/promotion/OtherGames.h"

#include "engine/core/World.h"
#include "engine/links/Links.h"
#include "game/promotion/PromotionConfig.h"

namespace game {

OtherGames::OtherGames() : developerPage(PromotionConfig{}.developerPage) {}

void OtherGames::Describe(engine::Type<OtherGames>& t) {
    t.field("developerPage", &OtherGames::developerPage);
    t.method("Redirect", &OtherGames::Redirect);
}

void OtherGames::Redirect() {
    world().Service<engine::Links>().Open(developerPage);
}

}  // namespace game
