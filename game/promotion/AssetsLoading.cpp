/*
 * Fetches a bundle and clones a template from it without blocking the menu. Awake sets up the
 * bundle service before Start launches Download, which waits for GetBundle. The two sequences
 * share `mBundle`: GetBundle fills it on success, and Download takes a null there as failure.
 */
#include "game/promotion/AssetsLoading.h"

#include <sstream>

#include "engine/bundles/Bundles.h"
#include "engine/core/World.h"
#include "game/promotion/PromotionConfig.h"

namespace game {

namespace {
constexpr int kBundleVersion = 0;  // never changes, so a downloaded bundle is kept
}

AssetsLoading::AssetsLoading() : mUri(PromotionConfig{}.bundleUrl) {}

void AssetsLoading::Describe(engine::Type<AssetsLoading>& t) {
    t.field("mClearCache", &AssetsLoading::mClearCache);
    t.field("mUri", &AssetsLoading::mUri);
    t.sequence("Download", &AssetsLoading::Download);
}

// The cache keeps bundles as they came: there is no compression to switch off.
void AssetsLoading::Awake() {
    auto& bundles = world().Service<engine::Bundles>();
    // Done in Awake so that it comes before the download, whose template is cloned at the end of
    // Download.
    bundles.AllowComponentType("MoreGames");  // the panel's own behaviour
    if (mClearCache) {
        Log("Clear cache !!!!!!!!!!!!!!!!!!!!!!!!");
        bundles.ClearCache();
    }
}

void AssetsLoading::Start() {
    StartSequence(Download());
}

engine::Sequence AssetsLoading::Download() {
    co_await GetBundle();
    if (!mBundle) {
        Log("Bundle failed load");
        co_return;
    }
    MoreGames = mBundle->LoadTemplate("moregames");
    if (!MoreGames) {
        Log("bundle \"" + mBundle->manifest().name + "\" holds no template \"moregames\"");
        Log("Bundle failed load");
        co_return;
    }
    Log("Loaded MoreGames");
    Log(MoreGames.name());
    world().Instantiate(MoreGames);
}

engine::Sequence AssetsLoading::GetBundle() {
    auto& bundles = world().Service<engine::Bundles>();
    // A non-empty override replaces `mUri` for this fetch and leaves the field unchanged.
    const std::string url = bundles.urlOverride().empty() ? mUri : bundles.urlOverride();
    auto request = bundles.Fetch(url, kBundleVersion);
    while (!request->isDone()) {
        std::ostringstream progress;
        progress << request->progress();
        Log(progress.str());
        // Gives control back until the next frame; without it this loop would hold up the frame
        // until the request was done.
        co_await engine::NextFrame();
    }
    // A request that ends with neither an error nor a bundle logs nothing here; `mBundle` stays
    // null and Download reports the failure.
    if (!request->error().empty()) {
        Log(request->error());
    } else if (request->bundle()) {
        mBundle = request->bundle();
        Log("Success");
    }
}

}  // namespace game
