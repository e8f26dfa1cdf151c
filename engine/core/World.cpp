/*
 * Runs a game world frame by frame: it keeps the objects, wakes and starts their components, calls
 * the behaviours phase by phase, and swaps scenes. Tick drives it all; behaviours and services
 * called from it may create, switch, or destroy objects mid-loop, so the loops go by index and
 * destroyed things are handled in stages. DestroyNow runs the callbacks, removes the handles and
 * leaves a null slot in objects_, while the memory waits in graveyard_ or deadComponents_ until
 * Compact clears the lists. Flags on each component (awoken_, live_, started_, destroyed_) decide
 * which callbacks are still owed. Scene faults thrown by callbacks are logged and the frame goes
 * on, with repeats counted rather than written each time.
 */
#include "engine/core/World.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneFile.h"
#include "engine/core/Stop.h"

namespace engine {

// Both random streams follow from the one seed, so a run can be repeated; the XOR with a nonzero
// constant gives the second stream a different seed from the first. sequences_ is handed time_,
// which is declared before it and so already exists here.
World::World(uint64_t seed)
    : random_(seed),
      effectsRandom_(seed ^ 0x9e3779b97f4a7c15ull),
      settings_(std::make_unique<MemorySettings>()),
      sequences_(time_) {
    // Index 3 is left empty on purpose of the lookups: it reads "" through LayerName and
    // NameToLayer skips it.
    layerNames_[0] = "Default";
    layerNames_[1] = "TransparentFX";
    layerNames_[2] = "Ignore Raycast";
    layerNames_[4] = "Water";
    layerNames_[5] = "UI";
    // A sequence's exception arrives as a pointer, so it is thrown again to reach its type.
    // SceneFault alone is caught; any other exception leaves the reporter.
    sequences_.SetFaultReporter([this](const SequenceState& s, const std::exception_ptr& e) {
        try {
            std::rethrow_exception(e);
        } catch (const SceneFault& fault) {
            ReportFault(s.behaviour, s.name, fault.what());
        }
    });
}

World::~World() {
    WriteFaultRepeats(true);
    sequences_.Clear();
    // OnDestroy may make objects; keep going until none are left.
    while (live_ > 0) {
        // Each pass must leave fewer objects than it found. If 3 objects are cleared and their
        // OnDestroy makes 3 more, live_ is 3 again and the loop ends instead of running forever.
        size_t before = live_;
        ClearScene(false);
        if (live_ >= before) break;
    }
    sequences_.Clear();
    WriteFaultRepeats(true);  // what the teardown's callbacks counted
    // Services go after the objects, so that OnDisable and OnDestroy can still reach them during
    // the teardown.
    services_.clear();
}

// Null falls back to a fresh MemorySettings, because settings() dereferences the pointer without a
// check.
void World::SetSettings(std::unique_ptr<Settings> settings) {
    settings_ = settings ? std::move(settings) : std::make_unique<MemorySettings>();
}

// ---- objects ------------------------------------------------------------------------------

void World::CheckOwn(const GameObject& o, const char* what) const {
    DEADGAZE_ASSERT(o.world_ == this, what);
    // DestroyNow removes the handle while the object's memory lives on until Compact, so this
    // catches an object already destroyed in this frame, which the world check alone would let
    // through.
    DEADGAZE_ASSERT(handles_.Get(o.handle_) == &o, what);
}

GameObject& World::CreateObject(std::string name, Transform* parent) {
    CheckThread();
    if (parent) CheckOwn(parent->gameObject(), "an object made under a parent not of this world");
    auto owned = std::unique_ptr<GameObject>(new GameObject(*this, std::move(name)));
    GameObject& o = *owned;
    o.id_ = nextId_++;
    // index_ must match the object's slot in objects_: DestroyNow uses it to move the owning
    // pointer out, and Compact renumbers it.
    o.index_ = objects_.size();
    o.handle_ = handles_.Add(&o);
    if (parent) {
        o.transform_.parent_ = parent;
        parent->children_.push_back(&o.transform_);
    }
    // An object under an inactive parent starts inactive, whatever its own activeSelf_ says, and
    // its components then wait for ActiveChanged to wake them.
    o.activeInHierarchy_ = o.activeSelf_ && (!parent || parent->gameObject().activeInHierarchy_);
    objects_.push_back(std::move(owned));
    ++live_;
    IndexAdd(byName_, o.name_, o);
    if (o.tag_ != "Untagged") IndexAdd(byTag_, o.tag_, o);
    if (suspendAwake_) pendingWake_.push_back(&o);
    return o;
}

// The id decides the place, not the time of the call. An object with id 5 renamed to a name held
// by ids 3 and 9 goes between them, although it joined the list last.
void World::IndexAdd(
    std::unordered_map<std::string, std::vector<GameObject*>, StringHash, std::equal_to<>>& index,
    const std::string& key, GameObject& o) {
    auto& list = index[key];
    // Kept in creation order, so the first active match is the oldest.
    auto at = std::upper_bound(list.begin(), list.end(), o.id_,
                               [](uint64_t id, const GameObject* x) { return id < x->id_; });
    list.insert(at, &o);
}

// A key whose list runs empty is erased, so names and tags no longer in use do not pile up in the
// index. An unknown key is ignored.
void World::IndexRemove(
    std::unordered_map<std::string, std::vector<GameObject*>, StringHash, std::equal_to<>>& index,
    const std::string& key, GameObject& o) {
    auto it = index.find(key);
    if (it == index.end()) return;
    auto& list = it->second;
    list.erase(std::remove(list.begin(), list.end(), &o), list.end());
    if (list.empty()) index.erase(it);
}

GameObject* World::Find(std::string_view name) const {
    auto it = byName_.find(name);
    if (it == byName_.end()) return nullptr;
    for (GameObject* o : it->second)
        if (o->activeInHierarchy_) return o;
    return nullptr;
}

GameObject* World::FindWithTag(std::string_view tag) const {
    // Untagged objects are kept out of byTag_, so this one tag needs a scan. Slots of objects_ are
    // null between a destroy and the next Compact, hence the test of o.
    if (tag == "Untagged") {
        for (auto& o : objects_)
            if (o && o->activeInHierarchy_ && o->tag_ == tag) return o.get();
        return nullptr;
    }
    auto it = byTag_.find(tag);
    if (it == byTag_.end()) return nullptr;
    for (GameObject* o : it->second)
        if (o->activeInHierarchy_) return o;
    return nullptr;
}

void World::FindAllWithTag(std::string_view tag, std::vector<GameObject*>& out) const {
    out.clear();
    if (tag == "Untagged") {
        for (auto& o : objects_)
            if (o && o->activeInHierarchy_ && o->tag_ == tag) out.push_back(o.get());
        return;
    }
    auto it = byTag_.find(tag);
    if (it == byTag_.end()) return;
    for (GameObject* o : it->second)
        if (o->activeInHierarchy_) out.push_back(o);
}

std::vector<GameObject*> World::objects() const {
    std::vector<GameObject*> out;
    // live_ equals the number of non-null slots, so one allocation is enough.
    out.reserve(live_);
    for (auto& o : objects_)
        if (o) out.push_back(o.get());
    return out;
}

// Called once name_ holds the new name; the old one has to be passed in, since it is the key under
// which the object is still filed.
void World::NameChanged(GameObject& o, const std::string& oldName) {
    IndexRemove(byName_, oldName, o);
    IndexAdd(byName_, o.name_, o);
}

// Either side may be "Untagged", which has no index entry: going from "Untagged" to "Enemy" only
// adds, and going back only removes.
void World::TagChanged(GameObject& o, const std::string& oldTag) {
    if (oldTag != "Untagged") IndexRemove(byTag_, oldTag, o);
    if (o.tag_ != "Untagged") IndexAdd(byTag_, o.tag_, o);
}

// ---- components and activation -----------------------------------------------------------

void World::Attach(GameObject& o, std::unique_ptr<Component> c, const TypeInfo& type) {
    CheckThread();
    // A component on a destroyed object would outlive it in the frame's lists.
    CheckOwn(o, "a component added to an object destroyed or not of this world");
    // The raw pointer is taken before ownership moves into components_. The component stays at the
    // same address when that vector grows, so the phase lists can hold it.
    Component* raw = c.get();
    raw->owner_ = &o;
    raw->world_ = this;
    raw->type_ = &type;
    raw->handle_ = handles_.Add(raw);
    o.components_.push_back(std::move(c));
    if (type.isBehaviour) {
        auto* b = static_cast<Behaviour*>(raw);
        // A behaviour joins the lists of just those phases its type flags, in the order of
        // attachment, and this sets the order of calls within a phase. It is listed even while
        // inactive; RunPhase tests its state on each call.
        if (type.phases & kFixedUpdatePhase) fixedList_.push_back(b);
        if (type.phases & kUpdatePhase) updateList_.push_back(b);
        if (type.phases & kLateUpdatePhase) lateList_.push_back(b);
        if (type.phases & (kTriggerCalls | kCollisionCalls)) ++contactListenersAdded_;
    }
    if (suspendAwake_) {
        // An object given three components is queued three times. That does no harm, since Refresh
        // skips what awoken_ and live_ say is already done.
        pendingWake_.push_back(&o);
        return;
    }
    if (o.activeInHierarchy_) Refresh(o);
}

// Brings each component in line with the object's state. Awake runs once in a life, at the first
// activation, even for a disabled component; OnEnable and OnDisable alternate as live_ flips. Each
// flag is set before its callback, so a callback that leads back into Refresh does not get the
// same call twice.
void World::Refresh(GameObject& o) {
    // Index loops: a callback may add components to this object.
    for (size_t i = 0; i < o.components_.size(); ++i) {
        Component* c = o.components_[i].get();
        if (c->destroyed_) continue;
        if (o.activeInHierarchy_) {
            if (!c->awoken_) {
                c->awoken_ = true;
                Guard(*c, "Awake", [c] { c->Awake(); });
            }
            // Tested afresh after Awake, which may have disabled the component, switched the
            // object off or destroyed it.
            if (c->enabled_ && !c->live_ && o.activeInHierarchy_ && !c->destroyed_) {
                c->live_ = true;
                Guard(*c, "OnEnable", [c] { c->OnEnable(); });
                // A behaviour switched off and on before its Start is queued twice; RunStarts sees
                // started_ on the second entry and passes it over.
                if (c->type_->isBehaviour && !static_cast<Behaviour*>(c)->started_)
                    pendingStart_.push_back(static_cast<Behaviour*>(c));
            }
        } else if (c->live_) {
            c->live_ = false;
            Guard(*c, "OnDisable", [c] { c->OnDisable(); });
        }
    }
}

// Expects activeSelf_ or the parent to have changed already, while activeInHierarchy_ still holds
// the old value. That difference shows that the object is about to go inactive, so the services
// hear of it before any component is disabled.
void World::ActiveChanged(GameObject& root) {
    // Recomputes activeInHierarchy over the subtree, parents before children.
    struct Walk {
        World& w;
        void operator()(GameObject& o, bool parentActive) {
            bool now = o.activeSelf_ && parentActive;
            bool changed = now != o.activeInHierarchy_;
            o.activeInHierarchy_ = now;
            // A child that is off by itself stays off when its parent comes on: nothing changed
            // for it, so it gets no callbacks, and its own children are walked with an inactive
            // parent.
            if (changed && !w.suspendAwake_) w.Refresh(o);
            if (o.transform_.children_.empty()) return;
            // Copied, because the callbacks run by Refresh may add, remove or move children during
            // the walk.
            std::vector<Transform*> children = o.transform_.children_;
            // Passes the current flag rather than `now`, as a callback in Refresh may have
            // switched this object again.
            for (Transform* t : children) (*this)(t->gameObject(), o.activeInHierarchy_);
        }
    };
    Transform* p = root.transform_.parent_;
    const bool parentActive = !p || p->gameObject().activeInHierarchy_;
    if (root.activeInHierarchy_ && !(root.activeSelf_ && parentActive)) {
        TellLeaving(root);
        if (!handles_.Get(root.handle_)) return;  // a last event destroyed it
        // Read again, since a last event may have moved the object under another parent.
        p = root.transform_.parent_;
    }
    Walk{*this}(root, !p || p->gameObject().activeInHierarchy_);
}

// Gives each service its call while the object is still active. The reference is tested before
// every call, so the round stops once a service's last event has destroyed the object.
void World::TellLeaving(GameObject& o) {
    if (clearing_ || suspendAwake_) return;
    ObjectRef alive(&o);
    for (size_t i = 0; i < services_.size() && alive; ++i) services_[i]->ObjectLeaving(o);
}

void World::EnabledChanged(Component& c) {
    // Nothing to do for an object that is inactive or still being built: Refresh reads enabled_
    // when it is activated or when ResumeAwake runs.
    if (!c.owner_ || !c.owner_->activeInHierarchy_ || suspendAwake_ || c.destroyed_) return;
    Refresh(*c.owner_);
    // On an active object Refresh only wakes and enables, so switching a single component off is
    // done here.
    if (!c.enabled_ && c.live_) {
        c.live_ = false;
        Guard(c, "OnDisable", [&c] { c.OnDisable(); });
    }
}

void World::ResumeAwake() {
    // Suspensions nest: with two open, the first call merely lowers the count to 1 and the second
    // wakes the objects.
    if (--suspendAwake_ > 0) return;
    // The queue is turned into checked references before the first callback, because one object's
    // Awake may destroy another that is still waiting.
    std::vector<ObjectRef> wake;
    wake.reserve(pendingWake_.size());
    for (GameObject* o : pendingWake_) wake.emplace_back(o);
    pendingWake_.clear();
    for (const ObjectRef& r : wake)
        if (GameObject* o = r.get(); o && o->activeInHierarchy_) Refresh(*o);
}

// ---- destroying ---------------------------------------------------------------------------

void World::Destroy(GameObject& o, float delay) {
    CheckThread();
    DEADGAZE_ASSERT(o.world_ == this, "an object of another world destroyed");
    o.destroying_ = true;
    // The object stays whole until ProcessDestroys finds this time reached. A negative delay
    // counts as 0. Inside a fixed step time_.time is the step's time, so the delay runs from
    // there.
    pendingDestroy_.push_back({ObjectRef(&o), time_.time + std::max(0.f, delay)});
}

void World::Destroy(Component& c) {
    CheckThread();
    DEADGAZE_ASSERT(c.world_ == this, "a component of another world destroyed");
    pendingComponentDestroy_.emplace_back(&c);
}

// The callbacks run and the object leaves the indexes before this returns, but its memory is kept
// until Compact, so a component may destroy its own object from a callback and still return.
void World::DestroyImmediate(GameObject& o) {
    CheckThread();
    DEADGAZE_ASSERT(o.world_ == this, "an object of another world destroyed");
    DestroyNow(o);
    listsDirty_ = true;
}

void World::DontDestroyOnLoad(GameObject& o) {
    // The mark goes on the root, since ClearScene looks at roots alone and keeps or destroys whole
    // trees.
    o.transform_.root().owner_->dontDestroyOnLoad_ = true;
}

void World::DestroyNow(GameObject& root) {
    // A handle that no longer resolves means the object is already destroyed, so asking twice is
    // harmless.
    if (!handles_.Get(root.handle_)) return;
    if (root.activeInHierarchy_) {
        TellLeaving(root);
        if (!handles_.Get(root.handle_)) return;
    }
    // Everything in the subtree is disabled before anything is destroyed.
    struct Disable {
        World& w;
        void operator()(GameObject& o) {
            for (size_t i = 0; i < o.components_.size(); ++i) {
                Component* c = o.components_[i].get();
                if (c->live_) {
                    c->live_ = false;
                    w.Guard(*c, "OnDisable", [c] { c->OnDisable(); });
                }
            }
            std::vector<Transform*> children = o.transform_.children_;
            for (Transform* t : children) (*this)(t->gameObject());
        }
    };
    struct Remove {
        World& w;
        void operator()(GameObject& o) {
            // An OnDestroy run earlier in this walk may have destroyed this object already.
            if (!w.handles_.Get(o.handle_)) return;
            std::vector<Transform*> children = o.transform_.children_;
            // Children go first, so an object's OnDestroy runs after those of its descendants.
            for (Transform* t : children) (*this)(t->gameObject());
            for (size_t i = 0; i < o.components_.size(); ++i) {
                Component* c = o.components_[i].get();
                if (c->destroyed_) continue;
                // A component that was never awake gets no OnDestroy. Its handle is removed after
                // the callback, so references to it still resolve during the call.
                if (c->awoken_) w.Guard(*c, "OnDestroy", [c] { c->OnDestroy(); });
                c->destroyed_ = true;
                w.handles_.Remove(c->handle_);
            }
            w.IndexRemove(w.byName_, o.name_, o);
            if (o.tag_ != "Untagged") w.IndexRemove(w.byTag_, o.tag_, o);
            w.handles_.Remove(o.handle_);
            o.activeInHierarchy_ = false;
            // Unlinking edits the parent's children_, which is why the walk above goes over a
            // copy.
            if (Transform* p = o.transform_.parent_) {
                auto& siblings = p->children_;
                siblings.erase(std::find(siblings.begin(), siblings.end(), &o.transform_));
                o.transform_.parent_ = nullptr;
            }
            // Moving the pointer out leaves a null slot, so the index_ of the other objects stays
            // right until Compact closes the gaps.
            w.graveyard_.push_back(std::move(w.objects_[o.index_]));
            --w.live_;
        }
    };
    Disable{*this}(root);
    Remove{*this}(root);
    listsDirty_ = true;
}

void World::ProcessDestroys() {
    if (!pendingDestroy_.empty()) {
        // Index loop: OnDestroy may ask for more destroys.
        for (size_t i = 0; i < pendingDestroy_.size(); ++i) {
            // Frame times summed from floats can fall a hair short of the mark; the tolerance
            // keeps the destroy from slipping to the next frame.
            if (pendingDestroy_[i].at > time_.time + 1e-6) continue;
            // A destroy without delay asked for by an OnDestroy lands at the end of this list with
            // the current time, and so is carried out in the same pass.
            if (GameObject* o = pendingDestroy_[i].object.get()) DestroyNow(*o);
            // An emptied reference marks the entry as finished for the erase below; entries not
            // yet due keep theirs.
            pendingDestroy_[i].object = nullptr;
        }
        pendingDestroy_.erase(std::remove_if(pendingDestroy_.begin(), pendingDestroy_.end(),
                                             [](const PendingDestroy& p) { return !p.object; }),
                              pendingDestroy_.end());
    }
    for (size_t i = 0; i < pendingComponentDestroy_.size(); ++i) {
        Component* c = pendingComponentDestroy_[i].get();
        // Empty when the component was asked to go twice, or went with its object in the loop
        // above.
        if (!c) continue;
        if (c->live_) {
            c->live_ = false;
            Guard(*c, "OnDisable", [c] { c->OnDisable(); });
        }
        if (c->awoken_) Guard(*c, "OnDestroy", [c] { c->OnDestroy(); });
        c->destroyed_ = true;
        handles_.Remove(c->handle_);
        auto& list = c->owner_->components_;
        auto it = std::find_if(list.begin(), list.end(), [c](auto& p) { return p.get() == c; });
        // Kept rather than freed, as the phase lists and pendingStart_ may still point to it until
        // Compact filters them.
        deadComponents_.push_back(std::move(*it));
        list.erase(it);
        listsDirty_ = true;
    }
    pendingComponentDestroy_.clear();
}

// The order matters: the phase lists are filtered by reading destroyed_ from the components, so
// this comes before graveyard_ and deadComponents_ free them. Raw pointers to destroyed objects
// end here, so it runs after the frame's callbacks or at the end of ClearScene.
void World::Compact() {
    if (!listsDirty_) return;
    listsDirty_ = false;
    auto gone = [](Behaviour* b) { return b->destroyed_; };
    for (auto* list : {&fixedList_, &updateList_, &lateList_, &pendingStart_})
        list->erase(std::remove_if(list->begin(), list->end(), gone), list->end());
    objects_.erase(std::remove(objects_.begin(), objects_.end(), nullptr), objects_.end());
    // Closing the gaps shifts later objects down: with slot 1 of 0 to 3 empty, the object at 2
    // moves to 1 and must know it.
    for (size_t i = 0; i < objects_.size(); ++i) objects_[i]->index_ = i;
    graveyard_.clear();
    deadComponents_.clear();
}

// ---- cloning and scenes ---------------------------------------------------------------------

GameObject* World::Instantiate(const TemplateRef& t, glm::vec3 position, glm::quat rotation,
                               Transform* parent) {
    CheckThread();
    if (parent) CheckOwn(parent->gameObject(), "a clone made under a parent not of this world");
    if (!t) throw SceneFault("cannot clone a missing template");
    const Template& tpl = *t.get();
    // A copy, because building may add faults of its own. A template that already has faults is
    // not built at all, and its faults are written before the throw.
    std::vector<std::string> faults = tpl.faults;
    GameObject* o =
        faults.empty() ? BuildTemplate(*this, tpl, position, rotation, parent, &faults) : nullptr;
    for (auto& f : faults) log_.Write(LogLevel::Fault, f);
    if (!o) throw SceneFault("cannot clone the broken template \"" + tpl.name + "\"");
    return o;
}

GameObject* World::Instantiate(const TemplateRef& t) {
    if (!t) throw SceneFault("cannot clone a missing template");
    glm::vec3 position(0.f), euler(0.f);
    const nlohmann::json& root = t.get()->root;
    auto read = [&root](const char* key, glm::vec3* out) {
        // Reading a missing key from a const json value is undefined, so the key is tested first.
        // A value that is not three numbers leaves the zero default in place.
        if (!root.is_object() || !root.contains(key)) return;
        const nlohmann::json& v = root[key];
        if (v.is_array() && v.size() == 3 && v[0].is_number() && v[1].is_number() &&
            v[2].is_number())
            *out = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
    };
    read("position", &position);
    read("rotation", &euler);
    return Instantiate(t, position, Euler(euler), nullptr);
}

void World::LoadScene(std::string name) {
    CheckThread();
    pendingScene_ = std::move(name);
    // The last request in a frame wins. Clearing the file keeps one from an earlier request from
    // being built under this name.
    pendingFile_ = nullptr;
    sceneRequested_ = true;
}

void World::LoadScene(std::string name, std::shared_ptr<const nlohmann::json> checkedFile) {
    CheckThread();
    pendingScene_ = std::move(name);
    pendingFile_ = std::move(checkedFile);
    sceneRequested_ = true;
}

void World::AddScene(std::string name, std::function<void(World&)> build) {
    codeScenes_[std::move(name)] = std::move(build);
}

void World::ClearScene(bool keepSurvivors) {
    // The repeats counted in the old scene are written before its objects go; the count
    // starts again in the new one.
    WriteFaultRepeats(true);
    faultsSeen_.clear();
    clearing_ = true;
    // Gathered before anything is destroyed, since a callback may create objects and make objects_
    // reallocate. Objects made that way are not in this list and outlive the pass, which is why
    // the destructor repeats it.
    std::vector<GameObject*> roots;
    for (auto& o : objects_)
        if (o && !o->transform_.parent_ && !(keepSurvivors && o->dontDestroyOnLoad_))
            roots.push_back(o.get());
    for (GameObject* o : roots) DestroyNow(*o);
    clearing_ = false;
    pendingDestroy_.clear();
    Compact();
}

bool World::BuildScene(std::string_view name, const nlohmann::json* checkedFile) {
    // A scene built in code comes before a file of the same name, and needs no check.
    if (auto it = codeScenes_.find(std::string(name)); it != codeScenes_.end()) {
        ClearScene(true);
        sceneName_ = std::string(name);
        sceneSettings_ = nlohmann::json::object();
        for (size_t i = 0; i < services_.size(); ++i) services_[i]->SceneLoading(sceneSettings_);
        it->second(*this);
        for (size_t i = 0; i < services_.size(); ++i) services_[i]->SceneLoaded();
        return true;
    }
    std::string path = assets_.ScenePath(name);
    // The file is read and parsed once (or was, by the loading screen, which checked it too),
    // checked whole, then built from the same value.
    nlohmann::json read;
    // Points either to the caller's file, which is not checked again, or to `read`, which lives
    // until the function returns.
    const nlohmann::json* file = checkedFile;
    std::vector<std::string> faults;
    if (!file) {
        std::string error;
        if (!ReadJsonFile(path, &read, &error)) {
            faults.push_back(error);
        } else {
            file = &read;
            faults = CheckJson(path, read, types_, assets_);
        }
    }
    // Tested before ClearScene, so a file that cannot be read or fails the check leaves the
    // current scene standing.
    if (!faults.empty()) {
        for (auto& f : faults) log_.Write(LogLevel::Fault, f);
        log_.Write(LogLevel::Fault, "cannot load scene \"" + std::string(name) + "\"");
        return false;
    }
    ClearScene(true);
    sceneName_ = std::string(name);
    nlohmann::json settings = nlohmann::json::object();
    if (file->is_object() && file->contains("settings")) settings = (*file)["settings"];
    sceneSettings_ = settings;
    // Layer names are set before any object is built. A block such as {"8": "Walls"} names layer
    // 8; SetLayerName ignores numbers outside 0 to 31.
    for (auto& [key, value] : settings.items())
        if (key == "layers" && value.is_object())
            for (auto& [index, layerName] : value.items())
                if (layerName.is_string()) SetLayerName(std::atoi(index.c_str()), layerName);
    for (size_t i = 0; i < services_.size(); ++i) services_[i]->SceneLoading(sceneSettings_);
    if (!BuildSceneJson(*this, path, *file, &faults)) {
        for (auto& f : faults) log_.Write(LogLevel::Fault, f);
        return false;
    }
    // Asked to stop meanwhile: the program ends now, so the services' long part (the
    // navigation mesh) is not begun.
    if (StopRequested()) {
        log_.Write("scene \"" + std::string(name) + "\" stopped before it was ready");
        return false;
    }
    for (size_t i = 0; i < services_.size(); ++i) services_[i]->SceneLoaded();
    return true;
}

// The objects are awake on return, but their Start waits for the next Tick.
bool World::LoadSceneNow(std::string_view name) {
    CheckThread();
    DEADGAZE_ASSERT(!ticking_,
                    "a scene loaded at once from inside a frame (LoadScene waits for its end)");
    return BuildScene(name);
}

// ---- the frame --------------------------------------------------------------------------------

void World::RunStarts() {
    // Index loop: a Start may create and activate further behaviours, which start too.
    for (size_t i = 0; i < pendingStart_.size(); ++i) {
        Behaviour* b = pendingStart_[i];
        // An entry passed over here is not lost when the list is cleared: Refresh queues the
        // behaviour again when it is next enabled, as long as started_ is false.
        if (b->destroyed_ || b->started_ || !b->isActiveAndEnabled()) continue;
        b->started_ = true;
        Guard(*b, "Start", [b] { b->Start(); });
    }
    pendingStart_.clear();
}

void World::RunPhase(std::vector<Behaviour*>& list, void (Behaviour::*call)(), const char* name) {
    for (size_t i = 0; i < list.size(); ++i) {
        Behaviour* b = list[i];
        // A behaviour added by a callback of this phase is reached by the loop but skipped, since
        // its Start has not run yet.
        if (b->destroyed_ || !b->started_ || !b->enabled_ || !b->owner_->activeInHierarchy_)
            continue;
        try {
            (b->*call)();
        } catch (const SceneFault& fault) {
            ReportFault(b, name, fault.what());
        }
    }
}

void World::Tick(float dt) {
    CheckThread();
    DEADGAZE_ASSERT(!ticking_, "a frame begun inside a frame");
    // Clears the flag on every way out, the early return of a paused frame and an exception
    // included; otherwise the next Tick would stop at the assert.
    struct Ticking {
        bool& flag;
        explicit Ticking(bool& f) : flag(f) { flag = true; }
        ~Ticking() { flag = false; }
    } ticking(ticking_);
    // NaN, infinite and negative times count as 0, so they cannot spoil the clock or the
    // accumulator.
    if (!std::isfinite(dt) || dt < 0) dt = 0;
    // Stored before the cap, so it holds the real length of a slow frame, while game time moves on
    // by maximumDeltaTime at most.
    time_.unscaledDeltaTime = dt;
    dt = std::min(dt, time_.maximumDeltaTime);
    ++time_.frameCount;
    if (paused_) {
        TickPaused(dt);
        return;
    }
    time_.frameDeltaTime = dt;
    const double frameTime = time_.time + dt;
    time_.time = frameTime;
    time_.deltaTime = dt;

    RunStarts();  // 1

    fixedAccumulator_ += dt;  // 2
    const float step = time_.fixedDeltaTime;
    // With a step of 0.02 a frame of 0.05 runs two steps and leaves 0.01; the next such frame has
    // 0.06 and runs three. The small tolerance stops rounding from putting off a step that is due,
    // and a step of 0 runs none instead of looping forever.
    while (step > 0 && fixedAccumulator_ + 1e-7 >= step) {
        fixedAccumulator_ -= step;
        time_.fixedTime += step;
        // During a step the clock shows fixed time, so behaviours read the same time and deltaTime
        // whatever the frame rate. The frame's values are put back after the loop.
        time_.time = time_.fixedTime;
        time_.deltaTime = step;
        time_.inFixedStep = true;
        RunPhase(fixedList_, &Behaviour::FixedUpdate, "FixedUpdate");
        // By index, because a callback may use a service for the first time, and AddService then
        // inserts into services_.
        for (size_t i = 0; i < services_.size(); ++i) services_[i]->FixedStep(step);
        time_.inFixedStep = false;
    }
    time_.time = frameTime;
    time_.deltaTime = dt;
    RunStarts();  // what a physics step switched on starts before its first frame call

    for (size_t i = 0; i < services_.size(); ++i) services_[i]->BeginFrame();  // 3
    RunStarts();  // what a click switched on starts before the frame is updated and drawn
    RunPhase(updateList_, &Behaviour::Update, "Update");                           // 4
    sequences_.ResumeDue();                                                        // 5
    for (size_t i = 0; i < services_.size(); ++i) services_[i]->AdvanceFrame(dt);  // 6
    RunPhase(lateList_, &Behaviour::LateUpdate, "LateUpdate");                     // 7

    ProcessDestroys();  // 8
    if (sceneRequested_) {
        // Cleared before the build, so a LoadScene called while the new scene wakes is kept for
        // the next frame. The local `file` keeps the parsed json alive for the whole build.
        sceneRequested_ = false;
        std::string name = std::move(pendingScene_);
        std::shared_ptr<const nlohmann::json> file = std::move(pendingFile_);
        pendingFile_ = nullptr;
        BuildScene(name, file.get());
        RunStarts();  // the new scene is first drawn as its behaviours set it up
    }
    Compact();
    if (faultsCounting_) WriteFaultRepeats(false);
    for (size_t i = 0; i < services_.size(); ++i) services_[i]->EndFrame();

    for (size_t i = 0; i < services_.size(); ++i) services_[i]->Render();  // 9
}

// Game time stands still: the frame is drawn, and only the modules that run over a paused game
// (input, the ads) take their turns. A scene change asked for now waits for the game to go on.
void World::TickPaused(float dt) {
    // time_.time and the fixed accumulator are left alone, so delayed destroys come no nearer and
    // the first frame after the pause finds no backlog of steps.
    time_.frameDeltaTime = 0;
    time_.deltaTime = 0;
    for (size_t i = 0; i < services_.size(); ++i)
        if (services_[i]->RunsWhilePaused()) services_[i]->BeginFrame();
    // These modules get the real frame time, although deltaTime reads 0 for the game.
    for (size_t i = 0; i < services_.size(); ++i)
        if (services_[i]->RunsWhilePaused()) services_[i]->AdvanceFrame(dt);
    ProcessDestroys();
    Compact();
    for (size_t i = 0; i < services_.size(); ++i)
        if (services_[i]->RunsWhilePaused()) services_[i]->EndFrame();
    for (size_t i = 0; i < services_.size(); ++i) services_[i]->Render();
}

// Counts frames with a ceiling, less a small tolerance: 0.98 s at 0.02f gives about 49.000001,
// which becomes 49, while 0.99 s gives 49.5 and so runs 50.
void World::Run(double seconds, float dt) {
    // Written as a negation so that NaN is turned away along with 0 and negative times.
    if (!(dt > 0)) return;
    // A float frame time is a hair off its decimal (0.02f is 0.0199999996): 0.98 s is 49
    // frames of it, not 50.
    RunFrames(int(std::ceil(seconds / dt - 1e-4)), dt);
}

void World::RunFrames(int frames, float dt) {
    for (int i = 0; i < frames; ++i) Tick(dt);
}

// ---- shared state -------------------------------------------------------------------------------

const std::string& World::LayerName(int layer) const {
    // Static, because the function returns a reference that must outlive the call.
    static const std::string none;
    return layer >= 0 && layer < 32 ? layerNames_[layer] : none;
}

// Empty names do not match, so looking up "" gives -1. If two layers share a name, the lower
// number wins.
int World::NameToLayer(std::string_view name) const {
    for (int i = 0; i < 32; ++i)
        if (!layerNames_[i].empty() && layerNames_[i] == name) return i;
    return -1;
}

void World::SetLayerName(int layer, std::string name) {
    if (layer >= 0 && layer < 32) layerNames_[layer] = std::move(name);
}

Subsystem& World::AddService(std::type_index t, std::unique_ptr<Subsystem> s) {
    Subsystem& ref = *s;
    // Services of equal order keep the order in which they were added: a new one of order 0
    // joining orders 0, 0, 5 goes third. The service itself stays in place on the heap, so
    // references handed out earlier survive the insertion.
    auto at = std::upper_bound(services_.begin(), services_.end(), s->order(),
                               [](int order, const auto& x) { return order < x->order(); });
    services_.insert(at, std::move(s));
    serviceByType_[t] = &ref;
    return ref;
}

namespace {

// Frame times add up with a float's error (0.02f is a hair short): a mark 250 frames of 0.02 s
// later is due.
bool RepeatDue(double writtenAt, double now) {
    return now - writtenAt + 1e-6 >= World::kFaultRepeatSeconds;
}

}  // namespace

void World::ReportFault(const Component* c, std::string_view callback, std::string_view what) {
    ++faults_;
    std::string line = "scene fault: ";
    line += c && c->owner_ ? c->owner_->path() : std::string("?");
    line += ": ";
    line += c ? c->typeName() : std::string("?");
    line += ".";
    line += callback;
    line += ": ";
    line += what;

    // The handle is part of the key, so two objects with the same path and the same fault are
    // counted apart, as is a new component that took over an old one's handle slot.
    std::string key = line;
    if (c) {
        key += '\0';
        key += std::to_string(c->handle_.index);
        key += ':';
        key += std::to_string(c->handle_.generation);
    }
    const double now = time_.time;
    auto [it, first] = faultsSeen_.try_emplace(std::move(key));
    FaultSeen& seen = it->second;
    if (first || (seen.unwritten == 0 && RepeatDue(seen.writtenAt, now))) {
        // New, or back after a quiet while with nothing left to count: written as it is.
        seen.writtenAt = now;
        log_.Write(LogLevel::Fault, line);
        if (first) {
            seen.line = std::move(line);
            seen.order = faultsSeenOrder_++;
            if (faultsSeen_.size() > faultsSeenLimit_) {
                // Faults whose text changes each time would grow the table without end: drop
                // the quiet ones; a dropped fault that comes back is only written once more.
                for (auto q = faultsSeen_.begin(); q != faultsSeen_.end();)
                    q = q->second.unwritten == 0 && q != it ? faultsSeen_.erase(q) : std::next(q);
                // The limit grows with what is left: 700 busy entries raise it to 1400, while 100
                // put it at 1024. Without that, a table full of busy faults would be swept again
                // at each new one.
                faultsSeenLimit_ = std::max<size_t>(1024, 2 * faultsSeen_.size());
            }
        }
        return;
    }
    // A fault in every 0.02 s frame is written at once, then counted; 5 s later one line reports
    // 250 repeats. faultsCounting_ goes up only as an entry leaves 0.
    if (seen.unwritten++ == 0) ++faultsCounting_;
}

void World::WriteFaultRepeats(bool all) {
    if (!faultsCounting_) return;
    const double now = time_.time;
    std::vector<FaultSeen*> due;
    for (auto& [key, seen] : faultsSeen_)
        if (seen.unwritten > 0 && (all || RepeatDue(seen.writtenAt, now))) due.push_back(&seen);
    // In the order the faults were first seen, whatever the table's order.
    std::sort(due.begin(), due.end(),
              [](const FaultSeen* a, const FaultSeen* b) { return a->order < b->order; });
    for (FaultSeen* seen : due) {
        const uint64_t n = seen->unwritten;
        seen->unwritten = 0;
        seen->writtenAt = now;
        // Matches the increment in ReportFault, so faultsCounting_ stays the number of entries
        // with repeats to write and 0 lets this function return at once.
        --faultsCounting_;
        log_.Write(LogLevel::Fault, seen->line + " (repeated " + std::to_string(n) +
                                        (n == 1 ? " time)" : " times)"));
    }
}

}  // namespace engine
