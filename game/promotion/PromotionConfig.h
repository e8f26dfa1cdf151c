// The configured links of the maker's titles and the downloaded more-games panel. These are
// the shipped defaults; a scene overrides them through the behaviours' link fields
// (`storePageLinks`, `storeLinkPrefix`, `dustrunnerLink`, `developerPage`, `rateLink`,
// `mUri`), and `--bundle-url` replaces the bundle's URL for a run.
#pragma once

#include <array>
#include <string>

namespace game {

struct PromotionConfig {
    // MoreGames appends a title's store key to this prefix.
    std::string storeLinkPrefix = "https://deadgaze.example/store/";
    // Dustrunner's page does not follow the prefix rule.
    std::string dustrunnerLink = "https://deadgaze.example/games/dustrunner";
    std::string developerPage = "https://deadgaze.example/developer";
    // The more-games bundle; its last path element is "moregames".
    std::string bundleUrl = "https://deadgaze.example/bundles/moregames";

    // The store-page links of the five titles, by promotion index.
    std::array<std::string, 5> StorePageLinks() const {
        return {storeLinkPrefix + "Meadowlark", storeLinkPrefix + "Gearwhistle",
                storeLinkPrefix + "Fernhollow", dustrunnerLink, storeLinkPrefix + "Gravemarch"};
    }
};

// The five promoted titles: the text on the label, which is also the store key.
inline constexpr const char* kPromoTitles[5] = {"Meadowlark", "Gearwhistle", "Fernhollow",
                                                "Dustrunner", "Gravemarch"};

}  // namespace game
