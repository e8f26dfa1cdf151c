/*
 * Exposes the scene's test-mode switch and starts the ads SDK with a callback that does nothing.
 */
#include "game/ads/AdMobManager.h"

#include "engine/ads/Ads.h"

namespace game {

void AdMobManager::Describe(engine::Type<AdMobManager>& t) {
    t.field("isTesting", &AdMobManager::isTesting);
}

void AdMobManager::Start() {
    world().Service<engine::Ads>().sdk().Initialize({}, [] {});
}

}  // namespace game
