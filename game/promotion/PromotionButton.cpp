/*
 * Picks a title by index and uses that index for the label, the picture and the link. Start makes
 * the first pick through changeActivePromo; later calls to it pick again, and Redirect opens the
 * link of whatever `activePromo` holds at the time.
 */
#include "game/promotion/PromotionButton.h"

#include "engine/core/World.h"
#include "engine/links/Links.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/promotion/PromotionConfig.h"

namespace game {

PromotionButton::PromotionButton() {
    // Copied from the fixed array of five into a vector, which a scene can fill with a list of
    // another length.
    auto links = PromotionConfig{}.StorePageLinks();
    storePageLinks.assign(links.begin(), links.end());
}

void PromotionButton::Describe(engine::Type<PromotionButton>& t) {
    t.field("Meadowlark", &PromotionButton::Meadowlark);
    t.field("Gearwhistle", &PromotionButton::Gearwhistle);
    t.field("Fernhollow", &PromotionButton::Fernhollow);
    t.field("Dustrunner", &PromotionButton::Dustrunner);
    t.field("Gravemarch", &PromotionButton::Gravemarch);
    t.field("activePromo", &PromotionButton::activePromo);
    t.field("Text", &PromotionButton::Text);
    t.field("firstPass", &PromotionButton::firstPass);
    t.field("storePageLinks", &PromotionButton::storePageLinks);
    t.method("changeActivePromo", &PromotionButton::changeActivePromo);
    t.method("Redirect", &PromotionButton::Redirect);
}

void PromotionButton::Start() {
    activePromo = promotedPromo;
    changeActivePromo();
}

const engine::Sprite& PromotionButton::Picture(int index) const {
    // The order must match kPromoTitles and StorePageLinks: index 3 is Dustrunner in all three.
    // The index is not checked here; changeActivePromo does that before calling.
    const engine::Sprite* pictures[5] = {&Meadowlark, &Gearwhistle, &Fernhollow, &Dustrunner,
                                         &Gravemarch};
    return *pictures[index];
}

void PromotionButton::changeActivePromo() {
    activePromo = world().random().Int(0, promoCount - 1);
    // A draw of 0 becomes 1, so draws of 0 and 1 both show entry 1.
    if (activePromo == thisPromo) {
        ++activePromo;
        if (activePromo >= promoCount) activePromo = promotedPromo;
    }
    // Replaces the draw made above; once the flag is cleared, later calls keep theirs.
    if (firstPass) {
        activePromo = promotedPromo;
        firstPass = false;
    }
    if (activePromo < 0 || activePromo > 4) return;
    Text->RequireComponent<engine::Text>().SetText(kPromoTitles[activePromo]);
    RequireComponent<engine::Image>().sprite = Picture(activePromo);
}

void PromotionButton::Redirect() {
    // The size is checked as well, since a list from the scene may hold fewer than five links.
    if (activePromo < 0 || activePromo > 4 || size_t(activePromo) >= storePageLinks.size()) return;
    world().Service<engine::Links>().Open(storePageLinks[size_t(activePromo)]);
}

}  // namespace game
