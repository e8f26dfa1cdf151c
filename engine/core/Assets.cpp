/*
 * Turns names and relative paths into files under one root folder and caches the templates read
 * from it. Resolve checks both the form of a path and that the file exists; LoadTemplate goes
 * through it, while ScenePath and TemplatePath only join strings. Changing the root empties the
 * cache, since its entries came from the old folder.
 */
#include "engine/core/Assets.h"

#include <cstdlib>
#include <filesystem>

#include "engine/core/SceneFile.h"

namespace engine {

namespace fs = std::filesystem;

Assets::Assets() {
    const char* env = std::getenv("DEADGAZE_ASSETS");
    root_ = env && *env ? env : "assets";
}

void Assets::SetRoot(std::string dir) {
    root_ = std::move(dir);
    templates_.clear();
}

bool Assets::Resolve(std::string_view relative, std::string* full, std::string* why) const {
    fs::path rel(relative);
    if (relative.empty() || rel.is_absolute()) {
        if (why)
            *why =
                "asset path \"" + std::string(relative) + "\" must be relative to the asset folder";
        return false;
    }
    // Compared part by part: "a/../b" is refused although it would stay inside, while a name such
    // as "a..b" passes.
    for (const auto& part : rel)
        if (part == "..") {
            if (why) *why = "asset path \"" + std::string(relative) + "\" leaves the asset folder";
            return false;
        }
    fs::path p = fs::path(root_) / rel;
    std::error_code ec;
    if (!fs::is_regular_file(p, ec)) {
        if (why) *why = "missing asset \"" + std::string(relative) + "\"";
        return false;
    }
    if (full) *full = p.string();
    return true;
}

std::string Assets::ScenePath(std::string_view sceneName) const {
    return (fs::path(root_) / "scenes" / (std::string(sceneName) + ".scene.json")).string();
}

std::string Assets::TemplatePath(std::string_view templateName) const {
    return (fs::path(root_) / "templates" / (std::string(templateName) + ".json")).string();
}

std::shared_ptr<const Template> Assets::LoadTemplate(std::string_view name, TypeRegistry& types) {
    std::lock_guard<std::recursive_mutex> hold(templatesMutex_);
    std::string key(name);
    if (auto it = templates_.find(key); it != templates_.end()) return it->second;
    std::string full;
    // A missing file leaves no cache entry, so a later call looks for it again.
    if (!Resolve("templates/" + key + ".json", &full, nullptr)) return nullptr;
    // Cached before it is read, so a template whose fields name itself (a spawner of its
    // own kind) gets the same template rather than a loop.
    auto t = std::make_shared<Template>();
    templates_[key] = t;
    *t = ReadTemplate(key, full, types, *this);
    // Set after the read, since the assignment above replaces the whole Template.
    t->assetRoot = root_;
    return t;
}

}  // namespace engine
