/*
 * Turns a URL into a set of checked templates, in two stages on two threads. Fetch copies the
 * current settings into a job and queues it; the worker takes jobs one at a time in order, reads
 * the cache or downloads, unpacks, and puts the job on a finished list that BeginFrame empties
 * into the callers' requests. Those two lists and the stop flag are shared under one mutex, while
 * the table of open requests belongs to the main thread and needs no lock. A job's plain fields
 * change hands through the locked lists; its progress is atomic because it is read while the job
 * runs.
 */
#include "engine/bundles/Bundles.h"

namespace engine {

namespace {

// The user-interface components a downloaded panel is made of.
const char* const kUiTypes[] = {"Canvas", "RectTransform", "Graphic", "Image",  "RawImage",
                                "Text",   "Selectable",    "Button",  "Slider", "EventTrigger"};

bool TemplateName(const std::string& path, std::string* name) {
    const std::string head = "templates/", tail = ".json";
    // The two fixed parts take 10 + 5 characters, so a path needs at least 16 and the name is
    // never empty: "templates/moregames.json" has 24 and gives the 9 of "moregames".
    if (path.rfind(head, 0) != 0 || path.size() <= head.size() + tail.size()) return false;
    *name = path.substr(head.size(), path.size() - head.size() - tail.size());
    return true;
}

}  // namespace

TemplateRef Bundle::LoadTemplate(std::string_view name) const {
    auto it = templates_.find(name);
    return it == templates_.end() ? TemplateRef() : TemplateRef(it->second);
}

Bundles::Bundles(World& world)
    : Subsystem(world), cache_(std::make_shared<BundleCache>(DefaultBundleCacheDir())) {
    for (const char* t : kUiTypes) allowedTypes_.insert(t);
}

Bundles::~Bundles() {
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex, so the worker cannot miss the wake-up between testing the flag and
        // going to sleep.
        stopping_ = true;
    }
    abandon_ = true;  // a transfer under way gives up at its next progress report
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
}

void Bundles::SetCacheDir(std::string dir) {
    // A new object replaces the old one; jobs already queued hold their own pointer and finish
    // with the folder they started with.
    cache_ = std::make_shared<BundleCache>(std::move(dir));
}

void Bundles::ClearCache() {
    cache_->Clear();
}

// A request refused here is done on return and never enters the table. Two fetches of one URL are
// not merged: they run in turn, so the second can find what the first cached.
std::shared_ptr<BundleRequest> Bundles::Fetch(const std::string& url, int version) {
    auto request = std::make_shared<BundleRequest>();
    if (!IsHttpUrl(url)) {
        request->error_ = "bundle " + url + ": only http and https URLs are fetched";
        request->done_ = true;
        return request;
    }
    if (offline_) {
        request->error_ = "bundle " + url + ": offline, nothing is fetched in this run";
        request->done_ = true;
        return request;
    }
    if (cache_->dir().empty()) {
        request->error_ = "bundle " + url + ": no cache folder (set DEADGAZE_CACHE_DIR)";
        request->done_ = true;
        return request;
    }
    auto job = std::make_shared<Job>();
    job->id = nextId_++;
    job->url = url;
    job->version = version;
    // The job gets copies, so later changes to the allowed types or limits do not race with the
    // worker.
    job->rules.componentTypes = allowedTypes_;
    job->limits = limits_;
    job->cache = cache_;
    requests_[job->id] = {request, job};
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(job);
        // The thread starts with the first queued fetch.
        if (!worker_.joinable()) worker_ = std::thread([this] { Work(); });
    }
    wake_.notify_one();
    return request;
}

void Bundles::Work() {
    for (;;) {
        std::shared_ptr<Job> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            // Stopping wins over a filled queue: jobs still waiting are dropped at shutdown.
            if (stopping_) return;
            job = queue_.front();
            queue_.pop_front();
        }
        // Runs without the lock, so Fetch and BeginFrame do not wait for a download.
        Run(*job);
        std::lock_guard lock(mutex_);
        finished_.push_back(std::move(job));
    }
}

// On the worker: nothing here may reach the world.
void Bundles::Run(Job& job) {
    const std::string what = "bundle " + job.url + ": ";
    BundleContents contents;
    std::string bytes, why;
    switch (job.cache->Read(job.url, job.version, job.rules, size_t(job.limits.maxBytes), &contents,
                            &bytes, &why)) {
        case BundleCache::Found::Hit:
            job.fromCache = true;
            break;
        case BundleCache::Found::Damaged:
            job.notes.push_back("bundle cache: dropped the damaged copy of " + job.url + " (" +
                                why + "); downloading it again");
            [[fallthrough]];
        case BundleCache::Found::Missing: {
            auto progress = [&job, this](double f) {
                job.progress = float(f);
                return !abandon_.load();
            };
            if (!HttpGet(job.url, job.limits, progress, &bytes, &why)) {
                job.error = what + why;
                return;
            }
            // Checked before the cache write, so a download that breaks the rules is not stored.
            if (!ReadBundle(bytes, job.rules, &contents, &why)) {
                job.error = what + why;
                return;
            }
            if (!job.cache->Write(job.url, job.version, bytes, &why))
                job.notes.push_back(what + why + "; the bundle is used uncached");
            break;
        }
    }
    if (!job.cache->Unpack(contents, bytes, &job.folder, &why)) {
        job.error = what + why;
        return;
    }
    job.manifest = std::move(contents.manifest);
    job.progress = 1.f;
    // Set last: each early return above leaves it false, which Deliver takes as failure.
    job.ok = true;
}

void Bundles::BeginFrame() {
    if (requests_.empty()) return;
    std::vector<std::shared_ptr<Job>> done;
    {
        std::lock_guard lock(mutex_);
        done.swap(finished_);
    }
    for (auto& job : done) Deliver(*job);
    // Delivered requests have left the table by now, so their final progress is not overwritten.
    for (auto& [id, entry] : requests_) entry.first->progress_ = entry.second->progress.load();
}

// On the main thread: the bundle's templates are read against the type registry here, so a
// template that does not fit fails the request before anything is cloned.
void Bundles::Deliver(Job& job) {
    auto it = requests_.find(job.id);
    if (it == requests_.end()) return;
    std::shared_ptr<BundleRequest> request = it->second.first;
    // Erased before the outcome is known, so each return below leaves no entry behind; the local
    // pointer keeps the request alive, and the caller's list keeps the job.
    requests_.erase(it);
    for (auto& note : job.notes) world().log().Write(note);
    request->done_ = true;
    if (!job.ok) {
        request->error_ = job.error;
        return;
    }
    auto bundle = std::make_shared<Bundle>();
    bundle->manifest_ = job.manifest;
    bundle->folder_ = job.folder;
    Assets assets;
    assets.SetRoot(job.folder);
    for (auto& entry : job.manifest.entries) {
        std::string name;
        if (!TemplateName(entry.path, &name)) continue;
        auto t = assets.LoadTemplate(name, world().types());
        if (!t || !t->faults.empty()) {
            job.cache->Drop(job.url, job.version);  // the next fetch asks the server again
            request->error_ =
                "bundle " + job.url + ": " + (t ? t->faults.front() : "cannot read " + entry.path);
            return;
        }
        bundle->templates_[name] = t;
    }
    request->progress_ = 1.f;
    request->fromCache_ = job.fromCache;
    // Reached only when all templates have loaded without faults, so a failed request's bundle
    // stays null.
    request->bundle_ = std::move(bundle);
}

}  // namespace engine
