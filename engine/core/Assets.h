// The asset folder: scenes, templates, clips, sounds and fonts, read by relative path.
// Paths are kept inside the folder: an absolute path or one that climbs out with ".." is
// refused, so a data file can only name the game's own assets.
#pragma once

#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

class TypeRegistry;

// A template file, read and checked once; `root` is its object with nested templates and
// overrides already applied.
struct Template {
    std::string name;
    std::string file;
    nlohmann::json root;
    std::vector<std::string> faults;  // empty when the template is sound
    // The asset folder its paths and nested templates are read against (a downloaded
    // bundle's own folder, say); empty for the world's.
    std::string assetRoot;
};

class Assets {
  public:
    Assets();
    // Set at start-up (and in tests before a world runs), never while a scene loads: the
    // loading screen's worker reads the root, unlocked, through Resolve and the paths below.
    void SetRoot(std::string dir);
    const std::string& root() const { return root_; }

    // The full path of a file under the folder; false with the reason when it is missing or
    // the path leaves the folder. `full` and `why` may each be null.
    bool Resolve(std::string_view relative, std::string* full, std::string* why) const;
    std::string ScenePath(std::string_view sceneName) const;
    std::string TemplatePath(std::string_view templateName) const;

    // A template by name ("zombie" reads templates/zombie.json), cached; null when the file
    // is missing. Its faults, if any, are in Template::faults. Safe from a loading screen's
    // worker thread too: the cache is locked while a template is read (nested templates lock
    // again on the same thread).
    std::shared_ptr<const Template> LoadTemplate(std::string_view name, TypeRegistry& types);
    // Forgets every template read; takes the same lock.
    void ClearCache() {
        std::lock_guard<std::recursive_mutex> hold(templatesMutex_);
        templates_.clear();
    }

  private:
    std::string root_;
    std::recursive_mutex templatesMutex_;
    std::unordered_map<std::string, std::shared_ptr<const Template>> templates_;
};

}  // namespace engine
