// Changing to a named scene behind a loading screen, while frames go on being drawn.
//
// ChangeScene(name) puts up the screen (a template cloned into a screen canvas that survives
// the change) and hands the slow work to a worker thread: reading and parsing the scene
// file, checking it, decoding the sounds, animation clips and models it and its templates
// name, and reading the navigation mesh shipped with the scene. The main thread meanwhile runs the
// old scene and the screen as usual. When the worker is done, the objects are built on the main
// thread at the end of a frame (the world's scene change, without reading the file again);
// the new scene's geometry is hashed and, when the shipped mesh belongs to it, that mesh is
// taken at once; otherwise the worker reads the cache or builds the mesh while the screen
// stays up and the new scene's agents wait. Then the screen goes.
//
// The worker never touches the world: it reads files and the asset folder's template cache
// (locked) and gives its results back through a future that the main thread polls once a
// frame. A broken scene is reported line by line and the current scene stays.
#pragma once

#include <atomic>
#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Fields.h"
#include "engine/core/Ref.h"
#include "engine/core/World.h"
#include "engine/nav/NavigationSystem.h"

namespace engine {

struct PreparedScene;

class SceneLoader : public Subsystem {
  public:
    explicit SceneLoader(World& world);
    ~SceneLoader() override;
    int order() const override { return -90; }  // right after input, before the behaviours

    // A run with fixed frame times and no one watching (headless, tests) would tick thousands
    // of frames while the worker reads: with a pace set, each loading frame also waits up to
    // this long for the worker, as a frame of a real screen would take.
    float paceSeconds = 0;
    // A run that must repeat frame for frame whatever the machine (the autoplay bot): the
    // screen shows for this many frames, then the frame waits for the worker as long as it
    // takes, so a load spans the same frames on every run. 0 leaves the pace to the worker.
    int lockstepFrames = 0;
    // A person at a screen: the scene's objects are not built before the screen has shown this
    // long (frame time, so not while a full-screen ad pauses the game), however soon the
    // worker is done: a screen that flashes for a frame is never seen.
    float minimumSeconds = 0;
    // A replay: the worker's results are taken in the very frames the recorded run took them
    // (waited for as long as that takes), never in another; AllowTakes(n) before each frame says
    // how many this frame takes. takes() counts them for a recorder.
    void FollowRecording(bool on) { follow_ = on; }
    void AllowTakes(int n) { allowed_ = n; }
    int64_t takes() const { return takes_; }

    // Starts changing to the scene; false (with a log line) while another change is under way.
    // `screen` is the loading screen's template; none shows no screen.
    bool ChangeScene(std::string name, TemplateRef screen = {});

    enum class Stage { Idle, Reading, Building, Navigating };
    Stage stage() const { return stage_; }
    bool busy() const { return stage_ != Stage::Idle; }
    const std::string& target() const { return target_; }
    // 0 to 1: what the screen's slider shows.
    float progress() const;
    // The loading screen's root while it shows.
    GameObject* screen() const { return screen_.get(); }

    void BeginFrame() override;
    void SceneLoaded() override;

  private:
    void Took();
    void Finish(const char* how);
    void ShowProgress();
    // Another scene came while the worker worked for this one (a behaviour changed scene
    // directly): its result belongs to no scene now and is dropped, and the scene that came
    // makes its own mesh.
    void Replaced();

    Stage stage_ = Stage::Idle;
    std::string target_;
    ObjectRef screen_;
    double startedAt_ = 0;
    int framesShown_ = 0;     // loading frames so far, for the lockstep
    float shownSeconds_ = 0;  // ...and their time, for the minimum
    bool follow_ = false;
    int allowed_ = 0;
    int64_t takes_ = 0;
    std::shared_ptr<std::atomic<float>> workerProgress_;
    float mainProgress_ = 0;
    std::future<std::shared_ptr<PreparedScene>> reading_;
    std::shared_ptr<PreparedScene> prepared_;
    std::future<PreparedNavMesh> navigating_;
    // Dropped work still running: kept until its worker ends, so that dropping never waits.
    std::vector<std::future<std::shared_ptr<PreparedScene>>> staleReading_;
    std::vector<std::future<PreparedNavMesh>> staleNavigating_;
};

}  // namespace engine
