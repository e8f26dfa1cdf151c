// The world's asset bundles: fetched from the cache or the network, checked, and loaded as
// templates a scene can clone.
//
//   auto request = world.Service<Bundles>().Fetch(url, 0);   // returns at once
//   ... once a frame: request->isDone(), request->progress(), request->error()
//   TemplateRef panel = request->bundle()->LoadTemplate("moregames");
//
// A fetch runs on the subsystem's worker thread: the cache first (a bundle of that URL and
// version already there is used without a download), else a libcurl download within the
// limits, then the bundle's checks, the cache write and the unpacking. The worker never
// touches the world; it hands its result to the main thread, where at the start of the next
// frame the bundle's templates are checked against the type registry and the request is done.
// Any fault fails the whole request with one error line, and nothing of that bundle is used.
//
// What a downloaded template may hold: the user-interface components and the types a game
// adds with AllowComponentType (the menu's panel behaviour, say).
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/bundles/BundleCache.h"
#include "engine/bundles/BundleFile.h"
#include "engine/bundles/HttpGet.h"
#include "engine/core/World.h"

namespace engine {

// A loaded bundle: its manifest and its templates, read from its unpacked folder.
class Bundle {
  public:
    const BundleManifest& manifest() const { return manifest_; }
    const std::string& folder() const { return folder_; }
    // The template "templates/NAME.json" of the bundle; empty when it has none.
    TemplateRef LoadTemplate(std::string_view name) const;

  private:
    friend class Bundles;
    BundleManifest manifest_;
    std::string folder_;
    std::map<std::string, std::shared_ptr<const Template>, std::less<>> templates_;
};

// One fetch, as the main thread sees it; it changes only between frames.
class BundleRequest {
  public:
    bool isDone() const { return done_; }
    float progress() const { return progress_; }         // 0..1
    const std::string& error() const { return error_; }  // empty on success
    const std::shared_ptr<const Bundle>& bundle() const { return bundle_; }
    bool fromCache() const { return fromCache_; }

  private:
    friend class Bundles;
    bool done_ = false;
    float progress_ = 0;
    std::string error_;
    std::shared_ptr<const Bundle> bundle_;
    bool fromCache_ = false;
};

class Bundles : public Subsystem {
  public:
    explicit Bundles(World& world);
    ~Bundles() override;

    // Starts fetching the bundle at `url`, cached under `version`.
    std::shared_ptr<BundleRequest> Fetch(const std::string& url, int version);
    // Empties the cache folder.
    void ClearCache();

    void SetCacheDir(std::string dir);  // DefaultBundleCacheDir() until set
    const std::string& cacheDir() const { return cache_->dir(); }
    void SetLimits(const FetchLimits& limits) { limits_ = limits; }
    const FetchLimits& limits() const { return limits_; }
    void AllowComponentType(std::string type) { allowedTypes_.insert(std::move(type)); }
    const std::set<std::string>& allowedTypes() const { return allowedTypes_; }
    // Where bundles come from instead of the URLs that scenes configure (the command line's
    // --bundle-url); empty when none.
    void SetUrlOverride(std::string url) { urlOverride_ = std::move(url); }
    const std::string& urlOverride() const { return urlOverride_; }

    // Fetches still running or not yet delivered.
    size_t pending() const { return requests_.size(); }

    void BeginFrame() override;  // delivers finished fetches

  private:
    struct Job {
        uint64_t id = 0;
        std::string url;
        int version = 0;
        BundleRules rules;
        FetchLimits limits;
        std::shared_ptr<BundleCache> cache;
        std::atomic<float> progress{0.f};
        // Filled by the worker, read on the main thread after the job is handed over.
        bool ok = false;
        bool fromCache = false;
        std::string error;
        std::vector<std::string> notes;  // log lines for the main thread
        BundleManifest manifest;
        std::string folder;
    };

    void Work();
    void Run(Job& job);
    void Deliver(Job& job);

    std::shared_ptr<BundleCache> cache_;
    FetchLimits limits_;
    std::set<std::string> allowedTypes_;
    std::string urlOverride_;
    uint64_t nextId_ = 1;
    std::map<uint64_t, std::pair<std::shared_ptr<BundleRequest>, std::shared_ptr<Job>>> requests_;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<Job>> queue_;      // waiting for the worker
    std::vector<std::shared_ptr<Job>> finished_;  // waiting for the main thread
    bool stopping_ = false;
    std::atomic<bool> abandon_{false};
    std::thread worker_;
};

}  // namespace engine
