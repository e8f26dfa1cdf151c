/*
 * Runs a scene change as a state machine driven by the world's calls. ChangeScene starts Prepare
 * on a worker thread, BeginFrame polls its future and asks the world for the scene, and
 * SceneLoaded settles the navigation mesh, at once or through a second worker that BeginFrame
 * polls in turn. PreparedScene carries the first worker's results across and is kept until Finish,
 * since SceneLoaded still needs the shipped mesh. Failure, success and replacement all end in
 * Finish, which sets the stage back to Idle so that another change may start.
 */
#include "engine/loading/SceneLoader.h"

#include <chrono>
#include <cstdio>
#include <set>
#include <utility>
#include <vector>

#include "engine/anim/AnimationClip.h"
#include "engine/anim/AnimationSystem.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/SceneFile.h"
#include "engine/core/Stop.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshCache.h"
#include "engine/nav/NavigationSystem.h"
#include "engine/nav/SceneGeometry.h"
#include "engine/render/Model.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Slider.h"

namespace engine {

// What the worker hands back: the checked file, or its faults; the decoded sounds and clips
// by full path; the shipped mesh with the key it was made for.
struct PreparedScene {
    std::shared_ptr<const nlohmann::json> file;
    // Decides whether the scene is used: a stop during decoding leaves both a file and a fault, so
    // a set file alone does not mean success.
    std::vector<std::string> faults;
    std::vector<std::pair<std::string, std::shared_ptr<const AudioClip>>> sounds;
    std::vector<std::pair<std::string, std::shared_ptr<const AnimationClip>>> clips;
    std::vector<std::pair<std::string, ModelRef>> models;
    std::unique_ptr<NavMesh> shippedMesh;
    // Means something only while shippedMesh is set.
    uint64_t shippedKey = 0;
    std::string shippedPath;
    std::vector<std::string> log;
};

namespace {

bool EndsWith(const std::string& s, const char* tail) {
    const std::string t(tail);
    return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

// Every asset path the scene and the templates it names refer to.
void CollectAssets(const nlohmann::json& j, Assets& assets, TypeRegistry& types,
                   std::set<std::string>* paths, std::set<std::string>* templates) {
    // Walks the JSON depth first; strings and numbers end the recursion at the object test below.
    if (j.is_array()) {
        for (const auto& e : j) CollectAssets(e, assets, types, paths, templates);
        return;
    }
    if (!j.is_object()) return;
    for (auto& [key, value] : j.items()) {
        if (key == "asset" && value.is_string()) paths->insert(value.get<std::string>());
        // insert().second is true only the first time a template is met, so templates that name
        // each other end: A leads to B, and B's mention of A is not followed again.
        if (key == "template" && value.is_string() &&
            templates->insert(value.get<std::string>()).second)
            if (auto t = assets.LoadTemplate(value.get<std::string>(), types))
                CollectAssets(t->root, assets, types, paths, templates);
        CollectAssets(value, assets, types, paths, templates);
    }
}

// The worker's part. Reads the world's asset folder and type registry, never the world.
std::shared_ptr<PreparedScene> Prepare(std::string path, std::string shippedPath, Assets& assets,
                                       TypeRegistry& types,
                                       std::shared_ptr<std::atomic<float>> progress) {
    auto out = std::make_shared<PreparedScene>();
    auto file = std::make_shared<nlohmann::json>();
    std::string error;
    if (!ReadJsonFile(path, file.get(), &error)) {
        out->faults.push_back(error);
        return out;
    }
    progress->store(0.1f);
    // A scene with faults returns before file is set, so no asset is decoded for a scene that will
    // be refused.
    out->faults = CheckJson(path, *file, types, assets);
    if (!out->faults.empty()) return out;
    out->file = std::move(file);
    progress->store(0.4f);

    std::set<std::string> paths, templates;
    CollectAssets(*out->file, assets, types, &paths, &templates);
    size_t done = 0;
    for (const std::string& relative : paths) {
        // The loader's destructor waits for this worker, so the stop is looked for before each
        // asset. The fault keeps the half-filled result from being built.
        if (StopRequested()) {  // the program is stopping: it waits for no more files
            out->faults.push_back(path + ": stopped before the end");
            return out;
        }
        std::string full, why;
        // An asset that does not resolve or decode is left out without a fault; the scene still
        // loads, only without that asset handed over in advance.
        if (assets.Resolve(relative, &full, &why)) {
            if (EndsWith(full, ".wav") || EndsWith(full, ".ogg")) {
                auto clip = std::make_shared<AudioClip>();
                if (LoadAudioClip(full, clip.get(), nullptr)) out->sounds.emplace_back(full, clip);
            } else if (EndsWith(full, ".json") && relative.rfind("clips/", 0) == 0) {
                auto clip = std::make_shared<AnimationClip>();
                if (LoadAnimationClip(full, clip.get(), nullptr))
                    out->clips.emplace_back(full, clip);
            } else if (EndsWith(full, ".glb")) {
                auto model = std::make_shared<Model>();
                std::string whyNot;
                if (LoadModel(full, relative, model.get(), &whyNot))
                    out->models.emplace_back(full, std::move(model));
            }
        }
        // Decoding moves progress from 0.4 to 0.8: with 4 assets, the second one stores 0.4 + 0.4
        // * 2 / 4 = 0.6. Without assets the loop does not run, so nothing is divided by zero.
        progress->store(0.4f + 0.4f * float(++done) / float(paths.size()));
    }

    if (!shippedPath.empty()) {
        out->shippedMesh = std::make_unique<NavMesh>();
        std::string why;
        // The geometry is not known before the objects are built, so the file's key is only
        // brought back here and SceneLoaded compares it. A failed read is a log line, not a fault,
        // since the mesh can still be made.
        if (ReadNavMeshFile(shippedPath, nullptr, *out->shippedMesh, &out->shippedKey, &why) !=
            NavMeshFileResult::Loaded) {
            out->log.push_back("navigation: shipped mesh " + shippedPath + " not read (" + why +
                               ")");
            out->shippedMesh.reset();
        } else {
            out->shippedPath = shippedPath;
        }
    }
    progress->store(0.9f);
    return out;
}

template <class T>
bool Ready(const std::future<T>& f, float wait) {
    // get() leaves a future invalid, and waiting on an invalid one is undefined, hence valid()
    // first. A wait of 0 only polls.
    return f.valid() && f.wait_for(std::chrono::duration<float>(wait)) == std::future_status::ready;
}

}  // namespace

SceneLoader::SceneLoader(World& world)
    : Subsystem(world), workerProgress_(std::make_shared<std::atomic<float>>(0.f)) {}

// The workers hold references to the world's assets and types, so dropped work must be waited for
// as well as current work.
SceneLoader::~SceneLoader() {
    // The futures wait for their worker here, before the asset folder they read goes.
    if (reading_.valid()) reading_.wait();
    if (navigating_.valid()) navigating_.wait();
    for (auto& f : staleReading_) f.wait();
    for (auto& f : staleNavigating_) f.wait();
}

namespace {

template <class T>
void DropEnded(std::vector<std::future<T>>& stale) {
    // Destroying an unfinished std::async future blocks until its thread ends, so only those
    // already ready are erased.
    std::erase_if(stale, [](const std::future<T>& f) {
        return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
}

}  // namespace

bool SceneLoader::ChangeScene(std::string name, TemplateRef screenTemplate) {
    if (busy()) {
        world().log().Write("loading: \"" + name + "\" refused, \"" + target_ +
                            "\" is still loading");
        return false;
    }
    target_ = std::move(name);
    stage_ = Stage::Reading;
    startedAt_ = world().time().time;
    framesShown_ = 0;
    shownSeconds_ = 0;
    mainProgress_ = 0;
    workerProgress_->store(0.f);
    world().log().Write("loading: \"" + target_ + "\"");
    if (screenTemplate) {
        if (GameObject* s = world().Instantiate(screenTemplate, {}, {1, 0, 0, 0})) {
            // The world's scene change would otherwise take the screen away with the old scene;
            // Finish destroys it instead.
            world().DontDestroyOnLoad(*s);
            screen_ = s;
        }
    }
    std::string shipped, why;
    if (!world().assets().Resolve("nav/" + target_ + ".navmesh", &shipped, &why)) shipped.clear();
    // std::async copies its arguments, so the assets and types go through std::ref. The explicit
    // launch policy matters: a deferred task would never report ready to Ready().
    reading_ = std::async(std::launch::async, Prepare, world().assets().ScenePath(target_), shipped,
                          std::ref(world().assets()), std::ref(world().types()), workerProgress_);
    ShowProgress();
    return true;
}

float SceneLoader::progress() const {
    if (stage_ == Stage::Idle) return 0;
    // The worker ends at 0.9, after which the 0.95 set by SceneLoaded is the larger value.
    return std::max(workerProgress_->load(), mainProgress_);
}

void SceneLoader::ShowProgress() {
    if (GameObject* s = screen_.get())
        if (auto* slider = s->GetComponentInChildren<Slider>()) slider->SetValue(progress());
}

void SceneLoader::BeginFrame() {
    if (!staleReading_.empty()) DropEnded(staleReading_);
    if (!staleNavigating_.empty()) DropEnded(staleNavigating_);
    if (stage_ == Stage::Idle) return;
    shownSeconds_ += world().time().deltaTime;
    // Holds back only the first result. With minimumSeconds 0.5 and frames of 0.25 s, the first
    // frame returns here and the second, at 0.5, goes on.
    if (!follow_ && stage_ == Stage::Reading && shownSeconds_ < minimumSeconds) {
        ShowProgress();
        return;
    }
    // In lockstep the worker is not asked before the screen's frames are over, then waited for.
    float wait = paceSeconds;
    // A replay takes precedence over the lockstep and the minimum time. Without an allowed take
    // the worker is not even polled, so an early result stays untouched.
    if (follow_) {
        if (allowed_ <= 0) {
            ShowProgress();
            return;
        }
        wait = 3600;
    } else if (lockstepFrames > 0) {
        // With lockstepFrames 3, two frames return here and the third waits. The count is not
        // reset before Navigating, so that stage waits in its first frame.
        if (++framesShown_ < lockstepFrames) {
            ShowProgress();
            return;
        }
        wait = 3600;
    }
    switch (stage_) {
        case Stage::Idle:
            return;
        case Stage::Reading: {
            if (!Ready(reading_, wait)) break;
            prepared_ = reading_.get();
            // Counted before the faults are looked at, so a failed load is a take too and a replay
            // must allow it.
            Took();
            for (auto& line : prepared_->log) world().log().Write(line);
            if (!prepared_->faults.empty()) {
                for (auto& f : prepared_->faults) world().log().Write(f);
                world().log().Write("cannot load scene \"" + target_ + "\"");
                Finish("failed");
                return;
            }
            // The decoded assets are handed over before the scene is requested, so they are in
            // place when its objects are built.
            auto& audio = world().Service<AudioSystem>();
            for (auto& [path, clip] : prepared_->sounds) audio.AdoptClip(path, clip);
            auto& anim = world().Service<AnimationSystem>();
            for (auto& [path, clip] : prepared_->clips) anim.AdoptClip(path, clip);
            auto& models = world().Service<ModelLibrary>();
            for (auto& [path, model] : prepared_->models) models.Adopt(path, model);
            // Announces that this loader will bring the mesh; SceneLoaded or the Navigating stage
            // delivers it, and Replaced() withdraws the announcement.
            world().Service<NavigationSystem>().ExpectMesh();
            world().LoadScene(target_, prepared_->file);  // built at the end of this frame
            stage_ = Stage::Building;
            break;
        }
        case Stage::Building:
            break;  // SceneLoaded moves on
        case Stage::Navigating:
            if (!Ready(navigating_, wait)) break;
            world().Service<NavigationSystem>().Adopt(navigating_.get());
            Took();
            Finish("done");
            return;
    }
    ShowProgress();
}

// The objects are built and awake: now the mesh, from the shipped file when it is this
// geometry's, else from the worker.
void SceneLoader::SceneLoaded() {
    if (stage_ == Stage::Idle) return;
    // While the worker reads or makes the mesh, any scene that is built came from elsewhere;
    // while building, one of another name replaced this change's in the same frame.
    if (stage_ != Stage::Building || world().sceneName() != target_) {
        Replaced();
        return;
    }
    auto& nav = world().Service<NavigationSystem>();
    mainProgress_ = 0.95f;
    NavGeometry geometry;
    if (nav.sceneWantsMesh()) geometry = GatherSceneGeometry(world());
    const uint64_t key = geometry.empty() ? 0 : NavGeometryHash(geometry, nav.buildSettings);
    // Empty geometry adopts an empty mesh with key 0, which still answers the ExpectMesh() made
    // earlier. A shipped mesh counts only if its key equals the hash of this geometry and the
    // build settings.
    if (geometry.empty() || (prepared_->shippedMesh && prepared_->shippedKey == key)) {
        PreparedNavMesh mesh;
        mesh.key = key;
        if (!geometry.empty()) {
            mesh.mesh = std::move(prepared_->shippedMesh);
            mesh.source = NavMeshSource::Shipped;
        }
        nav.Adopt(std::move(mesh));
        Finish("done");
        return;
    }
    if (prepared_->shippedMesh)
        world().log().Write("navigation: shipped mesh " + prepared_->shippedPath +
                            " belongs to other geometry; making it anew");
    stage_ = Stage::Navigating;
    // The worker gets the geometry by move and the settings by copy, so it needs nothing from the
    // world while the new scene runs.
    navigating_ = std::async(std::launch::async, PrepareNavMesh, std::move(geometry),
                             nav.buildSettings, std::string(), nav.cacheDir());
}

// Runs once per future taken: a load counts one take when the mesh is settled in SceneLoaded, two
// when a worker had to prepare it.
void SceneLoader::Took() {
    ++takes_;
    if (follow_) --allowed_;
}

void SceneLoader::Replaced() {
    world().log().Write("loading: \"" + target_ + "\" replaced by \"" + world().sceneName() + "\"");
    // Moving the future away avoids the blocking destructor and leaves the member invalid, ready
    // for the next change.
    if (reading_.valid()) staleReading_.push_back(std::move(reading_));
    if (navigating_.valid()) staleNavigating_.push_back(std::move(navigating_));
    // The navigation's own SceneLoaded comes after this one (and its frame, if not) and makes
    // the new scene's mesh now that none is expected.
    world().Service<NavigationSystem>().ExpectMesh(false);
    Finish("replaced");
}

void SceneLoader::Finish(const char* how) {
    // The other endings have already written their own log lines. snprintf cuts a long scene name
    // to fit the buffer.
    if (std::string(how) == "done") {
        char line[160];
        std::snprintf(line, sizeof line, "loading: \"%s\" %s in %.2f s", target_.c_str(), how,
                      world().time().time - startedAt_);
        world().log().Write(line);
    }
    if (GameObject* s = screen_.get()) world().Destroy(*s);
    screen_ = nullptr;
    prepared_.reset();
    stage_ = Stage::Idle;
    mainProgress_ = 0;
}

}  // namespace engine
