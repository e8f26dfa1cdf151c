// The world: one loaded scene, its objects, clock, random source, log, settings and the
// engine's subsystems. There is no global state: everything a behaviour reaches hangs off
// its World, so tests run worlds side by side.
//
// One Tick(dt) is one frame, in this order:
//   1. Start() of every behaviour that became active since the last frame (once in its life)
//   2. fixed steps: for each whole fixed step accumulated, FixedUpdate() of every active
//      behaviour, then the subsystems' physics step and its contact callbacks
//   3. the subsystems' frame begin (input is latched, clicks reach their buttons), then Start()
//      of what that switched on
//   4. Update() of every active behaviour
//   5. timed sequences whose wait is over resume
//   6. the subsystems advance by the frame time (animation, audio, navigation)
//   7. LateUpdate()
//   8. deferred destroys; a requested scene change happens here, and the new scene's Start()
//   9. the subsystems render, where a renderer is attached
// Within a phase behaviours run in creation order.
//
// While the world is paused (a full-screen ad covers the game) its time stands still: a frame
// counts and draws, but nothing starts, steps, updates, resumes or advances, and only the
// subsystems that say they run while paused (input, the ads) get their frame calls; deferred
// destroys of what those made still happen.
#pragma once

#include <functional>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/Assert.h"
#include "engine/core/Assets.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Registry.h"
#include "engine/core/SceneFault.h"
#include "engine/core/Sequence.h"
#include "engine/core/Settings.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace engine {

class World;

// An engine module's per-world state (physics scene, navigation, audio mixer, input...).
// Created on first use by World::Service<T>(); hooks into the frame at fixed points.
class Subsystem {
  public:
    explicit Subsystem(World& world) : world_(world) {}
    virtual ~Subsystem() = default;
    World& world() const { return world_; }

    virtual int order() const { return 0; }     // lower runs first within a phase
    virtual void FixedStep(float /*dt*/) {}     // phase 2, after FixedUpdate of the behaviours
    virtual void BeginFrame() {}                // phase 3
    virtual void AdvanceFrame(float /*dt*/) {}  // phase 6
    virtual void EndFrame() {}                  // after phase 8
    virtual void Render() {}                    // phase 9
    // True for a module whose BeginFrame, AdvanceFrame and EndFrame go on while the world is
    // paused (the input and the ads over the frozen game); Render always runs.
    virtual bool RunsWhilePaused() const { return false; }
    // Around a scene change: before the new scene's objects are made (with its settings
    // block), and after they are made and awake.
    virtual void SceneLoading(const nlohmann::json& /*settings*/) {}
    virtual void SceneLoaded() {}
    // An object active in the hierarchy is about to go inactive or to be destroyed, with its
    // subtree. It and its components are still active during the call, so a module can hand
    // them their last events (a pointer resting on a button that closes its own panel must
    // still leave it). Not called while a scene is torn down.
    virtual void ObjectLeaving(GameObject& /*object*/) {}

  private:
    World& world_;
};

// Hash with transparent look-up, so finding by a string_view allocates nothing.
struct StringHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// A world belongs to the thread that made it: every call into it, its objects and components
// comes from that thread (workers hand their results back through the world's subsystems), and
// a checked build stops a call from any other.
class World {
  public:
    explicit World(uint64_t seed = 1);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // --- objects ---------------------------------------------------------------------
    GameObject& CreateObject(std::string name = "GameObject", Transform* parent = nullptr);
    // The first active object with this name or tag, in creation order; null when none.
    GameObject* Find(std::string_view name) const;
    GameObject* FindWithTag(std::string_view tag) const;
    // Every active object with this tag, in creation order, into `out` (emptied first): a
    // caller that keeps its vector between frames finds without allocating.
    void FindAllWithTag(std::string_view tag, std::vector<GameObject*>& out) const;
    // Every live object, in creation order (a scan: for start-up, tools and the renderer).
    std::vector<GameObject*> objects() const;
    template <class T>
    T* FindObjectOfType() const;
    template <class T>
    std::vector<T*> FindObjectsOfType() const;
    size_t objectCount() const { return live_; }
    // Every object made since the world began, the destroyed ones too: with objectCount(), a
    // frame that made one object and destroyed another shows that something came and went.
    uint64_t objectsMade() const { return nextId_ - 1; }

    // Destroy at the end of this frame, or `delay` seconds later; children go with it.
    void Destroy(GameObject& object, float delay = 0);
    void Destroy(Component& component);  // at the end of this frame
    void DestroyImmediate(GameObject& object);
    void DontDestroyOnLoad(GameObject& object);

    // Clones a template at a position and rotation (and under a parent). A missing or broken
    // template throws SceneFault (its faults go to the log first).
    GameObject* Instantiate(const TemplateRef& t, glm::vec3 position, glm::quat rotation,
                            Transform* parent = nullptr);
    // Clones a template where the template itself stands, with no parent.
    GameObject* Instantiate(const TemplateRef& t);

    // --- scenes ----------------------------------------------------------------------
    // Asks for a scene change; it happens at the end of the current frame.
    void LoadScene(std::string name);
    // The same with the scene's file already read and checked (a loading screen's worker did
    // it): the change only builds the objects.
    void LoadScene(std::string name, std::shared_ptr<const nlohmann::json> checkedFile);
    // Loads at once (start-up, tools), never from inside a frame (the objects whose callback
    // asked would go while it runs: a behaviour calls LoadScene). False, after a log line per
    // fault, when the scene is missing or broken; the current scene then stays.
    bool LoadSceneNow(std::string_view name);
    const std::string& sceneName() const { return sceneName_; }
    // A scene built in code rather than read from assets/scenes/NAME.scene.json (tests).
    void AddScene(std::string name, std::function<void(World&)> build);
    const nlohmann::json& sceneSettings() const { return sceneSettings_; }

    // --- the frame -------------------------------------------------------------------
    void Tick(float dt);                         // never from inside a frame
    void Run(double seconds, float dt = 0.02f);  // frames of dt until `seconds` have passed
    void RunFrames(int frames, float dt = 0.02f);
    // A paused world's frames leave game time, behaviours, sequences, physics, animation and
    // navigation where they were (see the frame above); the next frame after SetPaused(false)
    // goes on from there.
    void SetPaused(bool paused) { paused_ = paused; }
    bool paused() const { return paused_; }

    // --- shared state ----------------------------------------------------------------
    Time& time() { return time_; }
    const Time& time() const { return time_; }
    Random& random() { return random_; }
    // The random source of what is only seen (particles): a stream of its own, so how much is
    // drawn (rain at one quality level or another) never changes how a run plays.
    Random& effectsRandom() { return effectsRandom_; }
    Log& log() { return log_; }
    TypeRegistry& types() { return types_; }
    Settings& settings() { return *settings_; }
    void SetSettings(std::unique_ptr<Settings> settings);
    Assets& assets() { return assets_; }
    SequenceRunner& sequences() { return sequences_; }
    HandleTable& handles() { return handles_; }
    const HandleTable& handles() const { return handles_; }

    // Layer names, 0 to 31; unnamed layers read "".
    const std::string& LayerName(int layer) const;
    int NameToLayer(std::string_view name) const;  // -1 when unknown
    void SetLayerName(int layer, std::string name);

    template <class T>
    T& Service();
    template <class T>
    T* FindService() const;

    // --- faults ----------------------------------------------------------------------
    // Runs a callback of a component; a SceneFault becomes one log line
    // "scene fault: <object path>: <Type>.<callback>: <what>" and the frame goes on.
    template <class F>
    void Guard(Component& c, const char* callback, F&& f);
    // The first occurrence of a fault (the same component, callback and text) is written at
    // once; its repeats are counted and written as the same line ending in
    // " (repeated N times)" at most every kFaultRepeatSeconds, and whatever is still counted
    // when the scene changes or the world goes. So the lines of a fault add up to exactly the
    // times it happened, and a fault of every frame is a handful of lines, not fifty a second.
    void ReportFault(const Component* c, std::string_view callback, std::string_view what);
    static constexpr double kFaultRepeatSeconds = 5;
    int faultCount() const { return faults_; }  // every occurrence, written or counted

    // Moves on each time a behaviour that overrides a contact call (OnTrigger..., OnCollision...)
    // joins an object, so the physics can look again at who listens.
    uint32_t contactListenersAdded() const { return contactListenersAdded_; }

    // --- used by GameObject, Component and the scene loader ---------------------------
    void Attach(GameObject& object, std::unique_ptr<Component> c, const TypeInfo& type);
    void ActiveChanged(GameObject& object);
    void EnabledChanged(Component& c);
    void NameChanged(GameObject& object, const std::string& oldName);
    void TagChanged(GameObject& object, const std::string& oldTag);
    // While building is suspended, new components wait to be woken until ResumeAwake().
    void SuspendAwake() { ++suspendAwake_; }
    void ResumeAwake();

    // Stops a checked build when called from a thread other than the world's own.
    void CheckThread() const {
        DEADGAZE_ASSERT(std::this_thread::get_id() == thread_,
                        "a world called from a thread other than the one that made it");
    }
    // Stops a checked build when `o` is not a live object of this world.
    void CheckOwn(const GameObject& o, const char* what) const;
    bool ticking() const { return ticking_; }  // inside Tick

  private:
    void RunStarts();
    void RunPhase(std::vector<Behaviour*>& list, void (Behaviour::*call)(), const char* name);
    void Refresh(GameObject& o);  // wakes, enables or disables its components to match
    void TellLeaving(GameObject& o);
    void DestroyNow(GameObject& o);
    void ProcessDestroys();
    void TickPaused(float dt);
    void ClearScene(bool keepSurvivors);
    bool BuildScene(std::string_view name, const nlohmann::json* checkedFile = nullptr);
    void Compact();
    void IndexAdd(std::unordered_map<std::string, std::vector<GameObject*>, StringHash,
                                     std::equal_to<>>& index,
                  const std::string& key, GameObject& o);
    void IndexRemove(std::unordered_map<std::string, std::vector<GameObject*>, StringHash,
                                        std::equal_to<>>& index,
                     const std::string& key, GameObject& o);
    Subsystem& AddService(std::type_index t, std::unique_ptr<Subsystem> s);
    // Writes the counted repeats of faults last written kFaultRepeatSeconds ago or more
    // (every one with `all`).
    void WriteFaultRepeats(bool all);

    Time time_;
    Random random_;
    Random effectsRandom_;
    Log log_;
    TypeRegistry types_;
    std::unique_ptr<Settings> settings_;
    Assets assets_;
    HandleTable handles_;
    SequenceRunner sequences_;

    std::vector<std::unique_ptr<GameObject>> objects_;  // creation order; null once freed
    std::vector<std::unique_ptr<GameObject>> graveyard_;
    std::vector<std::unique_ptr<Component>> deadComponents_;
    size_t live_ = 0;
    uint64_t nextId_ = 1;
    std::unordered_map<std::string, std::vector<GameObject*>, StringHash, std::equal_to<>> byName_,
        byTag_;

    std::vector<Behaviour*> fixedList_, updateList_, lateList_, pendingStart_;
    bool listsDirty_ = false;
    uint32_t contactListenersAdded_ = 0;
    int suspendAwake_ = 0;
    std::vector<GameObject*> pendingWake_;

    struct PendingDestroy {
        ObjectRef object;
        double at;
    };
    std::vector<PendingDestroy> pendingDestroy_;
    std::vector<AnyComponentRef> pendingComponentDestroy_;

    std::string sceneName_;
    std::string pendingScene_;
    std::shared_ptr<const nlohmann::json> pendingFile_;
    bool sceneRequested_ = false;
    nlohmann::json sceneSettings_ = nlohmann::json::object();
    std::unordered_map<std::string, std::function<void(World&)>> codeScenes_;

    std::vector<std::unique_ptr<Subsystem>> services_;  // sorted by order()
    std::unordered_map<std::type_index, Subsystem*> serviceByType_;

    std::thread::id thread_ = std::this_thread::get_id();
    bool ticking_ = false;
    std::string layerNames_[32];
    double fixedAccumulator_ = 0;
    bool paused_ = false;
    int faults_ = 0;
    struct FaultSeen {
        std::string line;
        double writtenAt = 0;
        uint64_t unwritten = 0;  // occurrences since the line was last written
        uint64_t order = 0;      // when it was first seen
    };
    // Keyed by the component's handle and the line; emptied with the scene.
    std::unordered_map<std::string, FaultSeen> faultsSeen_;
    size_t faultsCounting_ = 0;      // entries with unwritten repeats
    size_t faultsSeenLimit_ = 1024;  // entries kept before the quiet ones are dropped
    uint64_t faultsSeenOrder_ = 0;
    bool clearing_ = false;  // a scene is being torn down: no leaving notices
};

// ---- templates ------------------------------------------------------------------------

template <class T>
T* World::FindObjectOfType() const {
    for (auto& o : objects_)
        if (o && o->activeInHierarchy())
            if (T* c = o->GetComponent<T>()) return c;
    return nullptr;
}

template <class T>
std::vector<T*> World::FindObjectsOfType() const {
    std::vector<T*> out;
    for (auto& o : objects_)
        if (o && o->activeInHierarchy())
            for (auto& c : o->components())
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
}

template <class T>
T& World::Service() {
    if (T* s = FindService<T>()) return *s;
    return static_cast<T&>(AddService(typeid(T), std::make_unique<T>(*this)));
}

template <class T>
T* World::FindService() const {
    auto it = serviceByType_.find(typeid(T));
    return it == serviceByType_.end() ? nullptr : static_cast<T*>(it->second);
}

template <class F>
void World::Guard(Component& c, const char* callback, F&& f) {
    try {
        f();
    } catch (const SceneFault& fault) {
        ReportFault(&c, callback, fault.what());
    }
}

template <class T>
T* GameObject::GetComponent() const {
    for (auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
}

template <class T>
T& GameObject::RequireComponent() const {
    if (T* t = GetComponent<T>()) return *t;
    throw SceneFault("no " + UnqualifiedTypeName(typeid(T)) + " on \"" + path() + "\"");
}

template <class T>
std::vector<T*> GameObject::GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (Transform* child : transform_.children())
        if (T* t = child->gameObject().GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    if (!includeInactive && !activeInHierarchy_) return out;
    for (T* t : GetComponents<T>()) out.push_back(t);
    for (Transform* child : transform_.children())
        for (T* t : child->gameObject().GetComponentsInChildren<T>(includeInactive))
            out.push_back(t);
    return out;
}

template <class T>
T* GameObject::GetComponentInParent() const {
    for (const Transform* t = &transform_; t; t = t->parent())
        if (T* c = t->gameObject().GetComponent<T>()) return c;
    return nullptr;
}

template <class T, class... Args>
T& GameObject::AddComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *c;
    world_->Attach(*this, std::move(c), world_->types().Of<T>());
    return ref;
}

template <class T>
T* Component::GetComponent() const {
    return owner_->GetComponent<T>();
}

template <class T>
T& Component::RequireComponent() const {
    return owner_->RequireComponent<T>();
}

}  // namespace engine
