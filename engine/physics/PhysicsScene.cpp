#include "engine/physics/PhysicsScene.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "engine/core/Assert.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/internal/SceneImpl.h"

namespace engine {

namespace {

// The records are a heap block each, and each points to its collider or body, the object and
// the Bullet object, elsewhere again. Past a few hundred bodies one walk over them outgrows
// the core's cache: each record then waits for memory in turn, and a body costs more the more
// bodies there are. So each walk asks for the memory of the records ahead of it, in three
// stages (the record; what it points to; what that points to), which overlaps those waits.
constexpr size_t kAhead = 4;  // records between one stage and the next

void Fetch(const void* p) {
    __builtin_prefetch(p);
}

template <class T>
void FetchWhole(const T* p) {
    for (size_t at = 0; at < sizeof(T); at += 64) Fetch(reinterpret_cast<const char*>(p) + at);
}

// Calls each(record) for every record of the list; near(record) asks for what the record
// points to and far(record) for what those point to.
template <class T, class Near, class Far, class Each>
void Walk(std::vector<std::unique_ptr<T>>& list, Near near, Far far, Each each) {
    const size_t n = list.size();
    for (size_t i = 0; i < n; ++i) {
        if (i + 3 * kAhead < n) FetchWhole(list[i + 3 * kAhead].get());
        if (i + 2 * kAhead < n) near(*list[i + 2 * kAhead]);
        if (i + kAhead < n) far(*list[i + kAhead]);
        each(*list[i]);
    }
}

void NearCollider(const ColliderSlot& s) {
    Fetch(s.collider);
    Fetch(s.body);
}
void FarCollider(const ColliderSlot& s) {
    const GameObject& o = s.collider->gameObject();
    Fetch(&o);
    Fetch(&o.transform());
}
void NearBody(const BodySlot& b) {
    Fetch(b.body);
    Fetch(b.together.get());
}
void FarBody(const BodySlot& b) {
    Fetch(&b.body->gameObject().transform());
    if (b.together) FetchWhole(b.together->object.get());
}
constexpr auto Nothing = [](const auto&) {};

}  // namespace

void PhysicsScene::Impl::Sync() {
    if (sim.world.contactListenersAdded() != filter.listenersSeen) {
        filter.listenersSeen = sim.world.contactListenersAdded();
        filter.LookAgain();
    }
    // A body that turned kinematic or dynamic takes its colliders along.
    Walk(
        sim.bodies, [](const BodySlot& b) { Fetch(b.body); }, Nothing,
        [&](BodySlot& b) {
            if (b.body->isKinematic == b.kinematic) return;
            b.kinematic = b.body->isKinematic;
            b.dirty = true;
            for (auto& s : sim.colliders)
                if (s->body == &b) s->dirty = true;
        });
    Walk(sim.colliders, Nothing, Nothing, [&](ColliderSlot& s) {
        if (s.dirty) build.Resolve(s);
    });
    Walk(sim.colliders, NearCollider, FarCollider, [&](ColliderSlot& s) { build.SyncCollider(s); });
    Walk(sim.bodies, Nothing, Nothing, [&](BodySlot& b) {
        if (b.dirty) build.RebuildBody(b);
    });
    Walk(sim.bodies, NearBody, FarBody, [&](BodySlot& b) { build.SyncBody(b); });
    if (filter.refilter) filter.Refilter();
}

// ---- PhysicsScene ----------------------------------------------------------------------

PhysicsScene::PhysicsScene(World& world) : Subsystem(world), impl_(std::make_unique<Impl>(world)) {
    impl_->sim.dynamics.setGravity(Bt(gravity_));
    ReadSettings(world.sceneSettings());
}

PhysicsScene::~PhysicsScene() {
    for (auto& s : impl_->sim.colliders) s->collider->slot_ = nullptr;
    for (auto& b : impl_->sim.bodies) b->body->slot_ = nullptr;
    // Colliders before bodies: a collider's entry may point into a body's solids.
    impl_->sim.colliders.clear();
    impl_->sim.bodies.clear();
}

void PhysicsScene::SetGravity(glm::vec3 g) {
    if (!Finite(g)) {
        world().log().Write("physics: refused a non-finite gravity");
        return;
    }
    gravity_ = g;
    impl_->sim.dynamics.setGravity(Bt(g));
}

void PhysicsScene::SceneLoading(const nlohmann::json& settings) {
    ReadSettings(settings);
}

namespace {
// A layer written as its number or its name; -1 when neither.
int LayerOf(const World& world, const nlohmann::json& j) {
    if (j.is_number_integer()) {
        int n = j.get<int>();
        return n >= 0 && n < 32 ? n : -1;
    }
    return j.is_string() ? world.NameToLayer(j.get<std::string>()) : -1;
}
}  // namespace

void PhysicsScene::ReadSettings(const nlohmann::json& settings) {
    queriesHitTriggers = true;
    glm::vec3 g(0, -9.81f, 0);
    std::fill(std::begin(impl_->filter.matrix), std::end(impl_->filter.matrix), ~0u);
    impl_->filter.reportLayers = 0;
    impl_->filter.LookAgain();
    if (settings.is_object()) {
        if (auto it = settings.find("ignoreLayerCollisions"); it != settings.end()) {
            bool good = it->is_array();
            for (const auto& pair : good ? *it : nlohmann::json::array()) {
                int a = pair.is_array() && pair.size() == 2 ? LayerOf(world(), pair[0]) : -1;
                int b = a >= 0 ? LayerOf(world(), pair[1]) : -1;
                if (b < 0)
                    good = false;
                else
                    IgnoreLayerCollision(a, b);
            }
            if (!good)
                world().log().Write(
                    "physics: setting \"ignoreLayerCollisions\" must be a list of layer pairs");
        }
        if (auto it = settings.find("reportTriggerLayers"); it != settings.end()) {
            bool good = it->is_array();
            for (const auto& layer : good ? *it : nlohmann::json::array()) {
                int n = LayerOf(world(), layer);
                if (n < 0)
                    good = false;
                else
                    SetLayerReportsTriggers(n);
            }
            if (!good)
                world().log().Write(
                    "physics: setting \"reportTriggerLayers\" must be a list of layers");
        }
        if (auto it = settings.find("queriesHitTriggers"); it != settings.end()) {
            if (it->is_boolean())
                queriesHitTriggers = it->get<bool>();
            else
                world().log().Write("physics: setting \"queriesHitTriggers\" must be a boolean");
        }
        if (auto it = settings.find("gravity"); it != settings.end()) {
            if (it->is_array() && it->size() == 3 && (*it)[0].is_number() && (*it)[1].is_number() &&
                (*it)[2].is_number())
                g = {(*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>()};
            else
                world().log().Write("physics: setting \"gravity\" must be an array of 3 numbers");
        }
    }
    SetGravity(g);
}

void PhysicsScene::ReserveColliders(size_t count) {
    // Either list may come to hold every record there is room for.
    const size_t total = impl_->sim.colliders.size() + impl_->sim.spareColliders.size() + count;
    impl_->sim.colliders.reserve(total);
    impl_->sim.spareColliders.reserve(total);
    for (size_t i = 0; i < count; ++i)
        impl_->sim.spareColliders.push_back(std::make_unique<ColliderSlot>());
}

void PhysicsScene::Add(Collider& c) {
    world().CheckThread();
    // Ids, pairs and ignored pairs are this scene's: a collider of another world would alias.
    DEADGAZE_ASSERT(&c.world() == &world(), "a collider of another world");
    if (c.slot_) return;
    std::unique_ptr<ColliderSlot> s;
    if (impl_->sim.spareColliders.empty()) {
        s = std::make_unique<ColliderSlot>();
    } else {
        s = std::move(impl_->sim.spareColliders.back());
        impl_->sim.spareColliders.pop_back();
    }
    s->collider = &c;
    s->moved = c.moved_;
    s->kind = KindOf(c);
    if (!c.physicsId_) c.physicsId_ = impl_->nextId++;
    s->id = c.physicsId_;
    c.slot_ = s.get();
    impl_->sim.colliders.push_back(std::move(s));
}

void PhysicsScene::Remove(Collider& c) {
    world().CheckThread();
    if (!c.slot_) return;
    ColliderSlot* s = c.slot_;
    impl_->contacts.EndContacts(s->id);
    impl_->build.Detach(*s);
    c.slot_ = nullptr;
    auto& all = impl_->sim.colliders;
    auto at = std::find_if(all.begin(), all.end(), [s](const auto& p) { return p.get() == s; });
    DEADGAZE_ASSERT(at != all.end(), "a collider removed from a scene that does not hold it");
    if (at == all.end()) return;
    *s = ColliderSlot{};
    impl_->sim.spareColliders.push_back(std::move(*at));
    all.erase(at);
}

void PhysicsScene::Add(Rigidbody& b) {
    world().CheckThread();
    DEADGAZE_ASSERT(&b.world() == &world(), "a body of another world");
    if (b.slot_) return;
    auto s = std::make_unique<BodySlot>();
    s->body = &b;
    s->kinematic = b.isKinematic;
    b.slot_ = s.get();
    impl_->sim.bodies.push_back(std::move(s));
    // Colliders at and below it now belong to it.
    for (Collider* c : b.gameObject().GetComponentsInChildren<Collider>())
        if (c->slot_) c->slot_->dirty = true;
}

void PhysicsScene::Remove(Rigidbody& b) {
    world().CheckThread();
    if (!b.slot_) return;
    BodySlot* slot = b.slot_;
    for (auto& s : impl_->sim.colliders)
        if (s->body == slot) {
            if (s->entry && s->entry != s->single.get()) s->entry = nullptr;
            s->single.reset();
            s->entry = nullptr;
            s->body = nullptr;
            s->dirty = true;
        }
    b.slot_ = nullptr;
    std::erase_if(impl_->sim.bodies, [slot](const auto& p) { return p.get() == slot; });
}

void PhysicsScene::ShapeChanged(Collider& c) {
    if (c.slot_) c.slot_->dirty = true;
}

void PhysicsScene::TriggerChanged(Collider& c) {
    if (!c.slot_) return;
    impl_->contacts.EndContacts(c.slot_->id);
    c.slot_->dirty = true;
}

void PhysicsScene::SyncTransforms() {
    impl_->Sync();
}

size_t PhysicsScene::touchingPairs() const {
    return impl_->contacts.touching();
}

void PhysicsScene::FixedStep(float dt) {
    world().CheckThread();
    DEADGAZE_ASSERT(!impl_->stepping, "a physics step inside a physics step's contact call");
    if (!(dt > 0) || !std::isfinite(dt)) return;
    struct Stepping {
        bool& flag;
        explicit Stepping(bool& f) : flag(f) { flag = true; }
        ~Stepping() { flag = false; }
    } stepping(impl_->stepping);
    impl_->Sync();
    impl_->sim.dynamics.stepSimulation(dt, 0);
    impl_->build.WriteBack();
    impl_->contacts.Collect();
    // A contact call may cause a query but never a step, so the events stay put; contacts it
    // ends only add to the next step's exits.
    impl_->contacts.DeliverAll();
}

void PhysicsScene::IgnoreCollision(Collider& a, Collider& b, bool ignore) {
    world().CheckThread();
    DEADGAZE_ASSERT(&a.world() == &world() && &b.world() == &world(),
                    "a pair ignored with a collider of another world");
    if (!a.physicsId_) a.physicsId_ = impl_->nextId++;
    if (!b.physicsId_) b.physicsId_ = impl_->nextId++;
    uint64_t key = PairKey(a.physicsId_, b.physicsId_);
    if (ignore) {
        impl_->filter.ignored.insert(key);
        // Drop a pair the broadphase already holds; the next step ends its contacts.
        if (a.slot_ && b.slot_ && a.slot_->entry && b.slot_->entry) {
            btBroadphaseProxy* pa = a.slot_->entry->object->getBroadphaseHandle();
            btBroadphaseProxy* pb = b.slot_->entry->object->getBroadphaseHandle();
            if (pa && pb && impl_->filter.AllIgnored(*a.slot_->entry, *b.slot_->entry))
                impl_->sim.dynamics.getPairCache()->removeOverlappingPair(pa, pb,
                                                                          &impl_->sim.dispatcher);
        }
    } else if (impl_->filter.ignored.erase(key) && a.slot_ && b.slot_) {
        // Let the broadphase find the pair again.
        a.slot_->dirty = true;
        b.slot_->dirty = true;
    }
}

void PhysicsScene::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (a < 0 || a > 31 || b < 0 || b > 31) return;
    uint32_t* m = impl_->filter.matrix;
    if (ignore) {
        m[a] &= ~(1u << b);
        m[b] &= ~(1u << a);
    } else {
        m[a] |= 1u << b;
        m[b] |= 1u << a;
    }
    impl_->filter.LookAgain();
}

bool PhysicsScene::GetIgnoreLayerCollision(int a, int b) const {
    if (a < 0 || a > 31 || b < 0 || b > 31) return false;
    return !(impl_->filter.matrix[a] >> b & 1u);
}

void PhysicsScene::SetLayerReportsTriggers(int layer, bool report) {
    if (layer < 0 || layer > 31) return;
    if (report)
        impl_->filter.reportLayers |= 1u << layer;
    else
        impl_->filter.reportLayers &= ~(1u << layer);
    impl_->filter.LookAgain();
}

bool PhysicsScene::LayerReportsTriggers(int layer) const {
    return layer >= 0 && layer < 32 && (impl_->filter.reportLayers >> layer & 1u);
}

bool PhysicsScene::IsIgnoringCollision(const Collider& a, const Collider& b) const {
    return a.physicsId_ && b.physicsId_ &&
           impl_->filter.ignored.count(PairKey(a.physicsId_, b.physicsId_));
}

}  // namespace engine
