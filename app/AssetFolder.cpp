/*
 * Gathers the candidate asset folders of the running process, then picks one by precedence.
 * Gathering is separate from choosing, so the choice depends only on the places passed in and on
 * what the disk holds. Filesystem errors count as "not here" and the search moves on.
 */
#include "app/AssetFolder.h"

#include <algorithm>
#include <cstdlib>

namespace app {

namespace fs = std::filesystem;

namespace {

bool HoldsScenes(const fs::path& dir) {
    std::error_code ec;
    // Without the empty check, an empty dir would test "scenes" in the working directory.
    return !dir.empty() && fs::is_directory(dir / "scenes", ec);
}

// True when `path` lies inside `dir` (both made absolute and normal first).
bool Inside(const fs::path& path, const fs::path& dir) {
    if (path.empty() || dir.empty()) return false;
    std::error_code ec;
    fs::path p = fs::weakly_canonical(path, ec);
    if (ec) return false;
    fs::path d = fs::weakly_canonical(dir, ec);
    if (ec) return false;
    // Compares whole path components, so /a/build2 is not inside /a/build; dir contains path when
    // all its components are matched.
    auto [dirEnd, pathAt] = std::mismatch(d.begin(), d.end(), p.begin(), p.end());
    (void)pathAt;
    return dirEnd == d.end();
}

}  // namespace

AssetPlaces ThisProcessAssetPlaces(const std::string& given) {
    AssetPlaces places;
    places.given = given;
    if (const char* env = std::getenv("DEADGAZE_ASSETS")) places.fromEnvironment = env;
#if defined(DEADGAZE_SOURCE_ASSETS) && defined(DEADGAZE_BUILD_DIR)
    places.sourceDir = DEADGAZE_SOURCE_ASSETS;
    places.buildDir = DEADGAZE_BUILD_DIR;
#endif
    std::error_code ec;
    // On failure the path is empty, which rules out both the checkout and the installed folder.
    places.executable = fs::read_symlink("/proc/self/exe", ec);
    return places;
}

std::string FindAssetFolder(const AssetPlaces& places) {
    if (!places.given.empty()) return places.given;
    if (!places.fromEnvironment.empty()) return places.fromEnvironment;
    if (Inside(places.executable, places.buildDir) && HoldsScenes(places.sourceDir))
        return places.sourceDir.string();
    if (!places.executable.empty()) {
        // For example, /usr/bin/game leads to /usr/share/deadgaze.
        fs::path installed = places.executable.parent_path().parent_path() / "share" / "deadgaze";
        if (HoldsScenes(installed)) return installed.lexically_normal().string();
    }
    return "assets";
}

std::string FindAssets(const std::string& given) {
    return FindAssetFolder(ThisProcessAssetPlaces(given));
}

}  // namespace app
