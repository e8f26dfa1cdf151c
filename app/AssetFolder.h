// Where the game's data is found. In order: the folder given with --assets, the one named by
// DEADGAZE_ASSETS, the checkout's assets/ that a build was configured from (only for the
// executable inside that build's folder, so an installed copy never reads a checkout),
// ../share/deadgaze beside the executable (an installed game), then ./assets.
#pragma once

#include <filesystem>
#include <string>

namespace app {

struct AssetPlaces {
    std::string given;                // --assets
    std::string fromEnvironment;      // DEADGAZE_ASSETS
    std::filesystem::path sourceDir;  // the checkout's assets/ at configure time
    std::filesystem::path buildDir;   // the build folder of that configure
    std::filesystem::path executable;
};

// The places of this process: its options, its environment, what the build compiled in and
// /proc/self/exe.
AssetPlaces ThisProcessAssetPlaces(const std::string& given);

// The first usable folder of the order above: one that holds scenes/. The given and the
// environment's folder are taken as they are (a wrong one is the user's to see in the error);
// "assets" when nothing else is found.
std::string FindAssetFolder(const AssetPlaces& places);

// FindAssetFolder(ThisProcessAssetPlaces(given)).
std::string FindAssets(const std::string& given);

}  // namespace app
