/*
 * Opens `rateLink` through the link service; the constructor takes it from entry 0 of the
 * configured store pages, which is the prefix followed by "Meadowlark".
 */
#include "game/promotion/RateIt.h"

#include "engine/core/World.h"
#include "engine/links/Links.h"
#include "game/promotion/PromotionConfig.h"

namespace game {

RateIt::RateIt() : rateLink(PromotionConfig{}.StorePageLinks()[0]) {}

void RateIt::Describe(engine::Type<RateIt>& t) {
    t.field("rateLink", &RateIt::rateLink);
    t.method("Redirect", &RateIt::Redirect);
}

void RateIt::Redirect() {
    world().Service<engine::Links>().Open(rateLink);
}

}  // namespace game
