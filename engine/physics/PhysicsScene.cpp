#include "engine/physics/PhysicsScene.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/Assert.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/physics/TerrainCollider.h"
#include "engine/terrain/Terrain.h"

namespace engine {

namespace {

// Broadphase groups. Only pairs that can respond or report are tested:
// - the ground (terrain colliders) meets dynamic bodies only;
// - fixed geometry (no rigid body, never moved) never meets fixed geometry, so a large zone
//   laid over many walls costs nothing;
// - solids that move without a dynamic body (kinematic bodies, colliders moved by script)
//   meet triggers and dynamic bodies, not fixed solids or each other: neither side would
//   respond and there is nothing to report;
// - moving triggers meet everything but the ground.
enum Group : int {
    kGround = 1,
    kFixedSolid = 2,
    kFixedTrigger = 4,
    kMovingSolid = 8,
    kMovingTrigger = 16,
    kDynamicSolid = 32,
};
int MaskOf(int group) {
    switch (group) {
        case kGround:
            return kDynamicSolid;
        case kFixedSolid:
            return kMovingTrigger | kDynamicSolid;
        case kFixedTrigger:
            return kMovingSolid | kMovingTrigger | kDynamicSolid;
        case kMovingSolid:
            return kFixedTrigger | kMovingTrigger | kDynamicSolid;
        case kMovingTrigger:
            return kFixedSolid | kFixedTrigger | kMovingSolid | kMovingTrigger | kDynamicSolid;
        default:
            return -1;
    }
}

constexpr float kMaxRayLength = 100000.0f;
constexpr float kPrediction = 1.0f;  // of a moving box's half size, stretched ahead
constexpr float kTouching = 0.01f;   // solid contacts closer than this count as touching

btVector3 Bt(glm::vec3 v) {
    return {v.x, v.y, v.z};
}
glm::vec3 Glm(const btVector3& v) {
    return {float(v.x()), float(v.y()), float(v.z())};
}
btQuaternion Bt(glm::quat q) {
    return {q.x, q.y, q.z, q.w};
}
glm::quat Glm(const btQuaternion& q) {
    return glm::quat(float(q.w()), float(q.x()), float(q.y()), float(q.z()));
}
bool Finite(glm::vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
bool Finite(glm::quat q) {
    return Finite(glm::vec3(q.x, q.y, q.z)) && std::isfinite(q.w);
}
float MaxAbs(glm::vec3 v) {
    return std::max({std::abs(v.x), std::abs(v.y), std::abs(v.z)});
}
uint64_t PairKey(uint32_t a, uint32_t b) {
    if (a > b) std::swap(a, b);
    return (uint64_t(a) << 32) | b;
}

struct Pose {
    glm::vec3 position{0};
    glm::quat rotation{1, 0, 0, 0};
    glm::vec3 scale{1};
    bool operator==(const Pose&) const = default;
    bool finite() const { return Finite(position) && Finite(rotation) && Finite(scale); }
};
Pose PoseOf(const Transform& t) {
    return {t.position(), t.rotation(), t.lossyScale()};
}

// Which shape a collider is, looked up once; None only before the first look.
enum class ShapeKind { None, Box, Sphere, Capsule, Terrain };

// The numbers a collider's shape is built from; when they change, the shape is rebuilt.
struct ShapeKey {
    ShapeKind kind = ShapeKind::None;
    glm::vec3 a{0}, b{0};
    int axis = 0;
    const Terrain* terrain = nullptr;
    uint32_t version = 0;
    bool operator==(const ShapeKey&) const = default;
};

ShapeKind KindOf(const Collider& c) {
    if (dynamic_cast<const BoxCollider*>(&c)) return ShapeKind::Box;
    if (dynamic_cast<const SphereCollider*>(&c)) return ShapeKind::Sphere;
    if (dynamic_cast<const CapsuleCollider*>(&c)) return ShapeKind::Capsule;
    if (dynamic_cast<const TerrainCollider*>(&c)) return ShapeKind::Terrain;
    DEADGAZE_ASSERT(false, "a collider of no known shape");
    return ShapeKind::None;
}

ShapeKey KeyOf(const Collider& c, ShapeKind kind, const Pose& p) {
    ShapeKey k;
    k.kind = kind;
    switch (kind) {
        case ShapeKind::Box:
            k.a = glm::abs(static_cast<const BoxCollider&>(c).size * p.scale) * 0.5f;
            break;
        case ShapeKind::Sphere:
            k.a.x = std::abs(static_cast<const SphereCollider&>(c).radius) * MaxAbs(p.scale);
            break;
        case ShapeKind::Capsule: {
            auto& cap = static_cast<const CapsuleCollider&>(c);
            k.axis = std::clamp(cap.direction, 0, 2);
            glm::vec3 s = glm::abs(p.scale);
            k.a.x = std::abs(cap.radius) * std::max(s[(k.axis + 1) % 3], s[(k.axis + 2) % 3]);
            k.a.y = std::abs(cap.height) * s[k.axis];
            break;
        }
        case ShapeKind::Terrain:
            k.terrain = static_cast<const TerrainCollider&>(c).terrain();
            if (k.terrain) {
                k.version = k.terrain->version();
                k.a = k.terrain->size();
                k.axis = k.terrain->resolution();
                k.b = k.terrain->attached() ? k.terrain->transform().position() : glm::vec3(0);
            }
            return k;
        case ShapeKind::None:
        default:
            DEADGAZE_ASSERT(false, "a shape key for a collider of no known shape");
            return k;
    }
    k.b = c.center * p.scale;  // the shape's offset, in scaled local space
    return k;
}

}  // namespace

struct Entry;
struct BodySlot;

// The physics scene's record of one collider.
struct ColliderSlot {
    Collider* collider = nullptr;
    uint32_t id = 0;
    ShapeKind kind = ShapeKind::None;
    ShapeKey key;
    std::unique_ptr<btCollisionShape> shape;
    std::vector<float> heights;     // a terrain shape reads these in place
    float heightOffset = 0;         // centre of the terrain's height range
    std::unique_ptr<Entry> single;  // its own Bullet object, unless part of a body's compound
    Entry* entry = nullptr;
    BodySlot* body = nullptr;
    Pose last;
    bool posed = false, moved = false, dirty = true, badPose = false;
    int layer = 0;         // of its object, as last seen
    uint32_t meets = ~0u;  // the layers its layer meets
    bool listens = false;  // a behaviour on its object or its body's object hears triggers
    bool hears = false;    // listens, or its layer reports triggers anyway
    int group = 0;         // its broadphase group, once it is in the scene
};

// The physics scene's record of one rigid body.
struct BodySlot {
    Rigidbody* body = nullptr;
    std::unique_ptr<Entry> entry;  // the dynamic Bullet body; none while kinematic
    std::vector<ColliderSlot*> solids;
    // A kinematic body's colliders on its own object share one Bullet object (one box in the
    // broadphase) when there are two or more of them.
    std::unique_ptr<Entry> together;
    std::vector<ColliderSlot*> members;
    Pose togetherPose;
    bool dirty = true, kinematic = false, badPose = false;
    float mass = 1, drag = 0, angularDrag = 0;
    bool gravity = true;
    glm::vec3 writtenPosition{0};
    glm::quat writtenRotation{1, 0, 0, 0};
    bool written = false;
    glm::vec3 stepVelocity{0};  // before the last step, for collision reports
};

// One Bullet object: a collider on its own, or a dynamic body's compound of solids.
struct Entry {
    explicit Entry(btDiscreteDynamicsWorld& w) : world(w) {}
    ~Entry() {
        if (object) world.removeCollisionObject(object.get());
    }
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;

    ColliderSlot* Child(int index) const {
        if (colliders.empty()) return nullptr;
        if (!compound) return colliders[0];
        return index >= 0 && size_t(index) < colliders.size() ? colliders[size_t(index)] : nullptr;
    }

    btDiscreteDynamicsWorld& world;
    std::unique_ptr<btCollisionObject> object;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btCollisionShape> placeholder;
    std::vector<ColliderSlot*> colliders;
    BodySlot* owner = nullptr;               // the rigid body these colliders belong to
    const GameObject* gameObject = nullptr;  // for a collider without a body
    int group = 0;
    // What the broadphase filter asks of it, summed over its colliders.
    uint32_t layers = 0;   // a bit per layer its colliders are on
    uint32_t meets = 0;    // the layers those layers meet
    bool trigger = false;  // holds a trigger
    int solidGroup = 0, solidMask = 0, triggerGroup = 0, triggerMask = 0;  // of its colliders
    bool hears = false;  // someone listens to its triggers' contacts, or its layer asks
    bool mixed = false;  // holds triggers and solids together
};

namespace {
Entry* EntryOf(const btCollisionObject* o) {
    return o ? static_cast<Entry*>(o->getUserPointer()) : nullptr;
}

// Bullet would refresh the box of every object at every step, fixed geometry included (which
// also keeps it out of the broadphase's fixed tree). The scene moves the boxes of the colliders
// it moves itself, so only the awake dynamic bodies are left to refresh.
struct StepWorld : btDiscreteDynamicsWorld {
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
    void updateAabbs() override {
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i)
            if (m_nonStaticRigidBodies[i]->isActive()) updateSingleAabb(m_nonStaticRigidBodies[i]);
    }
    // A trigger that shares its Bullet object with solids touches like them but must push
    // nothing: the solver passes over its contacts.
    void solveConstraints(btContactSolverInfo& info) override {
        for (int i = 0; i < m_dispatcher1->getNumManifolds(); ++i) {
            btPersistentManifold* m = m_dispatcher1->getManifoldByIndexInternal(i);
            if (m->getNumContacts() == 0) continue;
            Entry* a = EntryOf(m->getBody0());
            Entry* b = EntryOf(m->getBody1());
            if (!(a && a->mixed) && !(b && b->mixed)) continue;
            const btManifoldPoint& pt = m->getContactPoint(0);
            ColliderSlot* ca = a && a->mixed ? a->Child(pt.m_index0) : nullptr;
            ColliderSlot* cb = b && b->mixed ? b->Child(pt.m_index1) : nullptr;
            if ((ca && ca->collider->isTrigger()) || (cb && cb->collider->isTrigger()))
                m->setContactProcessingThreshold(-BT_LARGE_FLOAT);
        }
        btDiscreteDynamicsWorld::solveConstraints(info);
    }
};
}  // namespace

struct PhysicsScene::Impl {
    explicit Impl(PhysicsScene& s) : scene(s) {
        // A box that moves is stretched ahead along its motion, so that a walker takes its
        // place in the broadphase tree anew (and has its pairs looked for) only every few
        // steps; pairs whose boxes part are all dropped at the next step.
        broadphase.m_deferedcollide = false;
        broadphase.m_prediction = kPrediction;
        broadphase.m_cupdates = 100;
        dynamics.getPairCache()->setOverlapFilterCallback(&filter);
        filter.impl = this;
        std::fill(std::begin(matrix), std::end(matrix), ~0u);
        for (auto* list : {&contacts, &fresh, &merged}) list->reserve(256);
        points.reserve(256);
        contactIndex.assign(512, -1);
        events.reserve(256);
        scratch.reserve(4);
        scratch.push_back(std::make_unique<Scratch>());
        scratch[0]->listeners.reserve(16);
        gCompoundChildShapePairCallback = &ChildrenMeet;
        gCompoundCompoundChildShapePairCallback = &ChildrenMeet;
    }

    // Decides which broadphase pairs reach the narrowphase: groups, same-owner colliders,
    // the layer matrix, trigger pairs that nobody would hear, and excluded pairs.
    struct Filter : btOverlapFilterCallback {
        Impl* impl = nullptr;
        bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
            if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
                !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
                return false;
            Entry* a = EntryOf(static_cast<btCollisionObject*>(p0->m_clientObject));
            Entry* b = EntryOf(static_cast<btCollisionObject*>(p1->m_clientObject));
            if (!a || !b) return true;
            return impl->Meet(*a, *b);
        }
    };

    bool Meet(const Entry& a, const Entry& b) const {
        if (a.owner ? a.owner == b.owner : (a.gameObject && a.gameObject == b.gameObject))
            return false;
        if (!(a.layers & b.meets)) return false;
        // Some collider of one must meet some collider of the other by their groups; and
        // triggers only report, so a trigger pair that no behaviour hears need not exist.
        auto groups = [](int g1, int m1, int g2, int m2) { return (g1 & m2) && (g2 & m1); };
        bool solids = groups(a.solidGroup, a.solidMask, b.solidGroup, b.solidMask);
        bool triggers = (a.hears || b.hears) &&
                        (groups(a.triggerGroup, a.triggerMask, b.solidGroup, b.solidMask) ||
                         groups(a.triggerGroup, a.triggerMask, b.triggerGroup, b.triggerMask) ||
                         groups(a.solidGroup, a.solidMask, b.triggerGroup, b.triggerMask));
        if (!solids && !triggers) return false;
        return ignored.empty() || !AllIgnored(a, b);
    }

    // --- layers and listeners ------------------------------------------------------------

    uint32_t matrix[32];         // bit j of row i: layers i and j meet
    uint32_t reportLayers = 0;   // layers whose triggers report without a listener
    uint32_t listenersSeen = 0;  // the world's count of contact listeners, when last looked
    bool refilter = false;       // the layer matrix or listeners changed: look at the pairs again

    static bool ListensAt(const GameObject& o) {
        for (auto& c : o.components())
            if (c->type().phases & kTriggerCalls) return true;
        return false;
    }

    void Look(ColliderSlot& s) {
        const GameObject& o = s.collider->gameObject();
        s.layer = std::clamp(o.layer(), 0, 31);
        s.meets = matrix[s.layer];
        const GameObject* bodyObject = s.body ? &s.body->body->gameObject() : nullptr;
        s.listens = ListensAt(o) || (bodyObject && bodyObject != &o && ListensAt(*bodyObject));
        s.hears = s.listens || (reportLayers >> s.layer & 1u);
    }

    void Summarize(Entry& e) {
        e.layers = e.meets = 0;
        e.trigger = e.hears = false;
        e.solidGroup = e.solidMask = e.triggerGroup = e.triggerMask = 0;
        for (ColliderSlot* s : e.colliders) {
            e.layers |= 1u << s->layer;
            e.meets |= s->meets;
            e.trigger = e.trigger || s->collider->isTrigger();
            (s->collider->isTrigger() ? e.triggerGroup : e.solidGroup) |= s->group;
            (s->collider->isTrigger() ? e.triggerMask : e.solidMask) |= MaskOf(s->group);
            e.hears = e.hears || s->listens || (reportLayers >> s->layer & 1u);
        }
    }

    // Looks again at every collider's layer and listeners; pairs that the layer matrix and
    // listeners no longer let meet are dropped (the next step ends their contacts), new ones are
    // found then.
    void LookAgain() {
        for (auto& s : colliders) {
            bool listened = s->listens;
            Look(*s);
            // A kinematic body's colliders share an object only while nobody listens.
            if (s->listens != listened && s->body && s->body->kinematic) s->dirty = true;
        }
        for (auto& s : colliders)
            if (s->entry && s->entry == s->single.get()) Resummarize(*s->entry);
        for (auto& b : bodies) {
            if (b->entry) Resummarize(*b->entry);
            if (b->together) Resummarize(*b->together);
        }
        refilter = true;
    }

    // A changed summary may let pairs form that the broadphase offered before and will not
    // offer again until a box moves: they are offered now.
    void Resummarize(Entry& e) {
        uint32_t layers = e.layers, meets = e.meets;
        bool hears = e.hears;
        Summarize(e);
        if (e.layers != layers || e.meets != meets || e.hears != hears) Reoffer(*e.object);
    }

    void Reoffer(btCollisionObject& o) {
        auto* proxy = static_cast<btDbvtProxy*>(o.getBroadphaseHandle());
        if (!proxy) return;
        struct Offer : btDbvt::ICollide {
            btDbvtBroadphase* broadphase;
            btDbvtProxy* proxy;
            void Process(const btDbvtNode* leaf) override {
                auto* other = static_cast<btDbvtProxy*>(leaf->data);
                if (other != proxy) broadphase->m_paircache->addOverlappingPair(proxy, other);
            }
        } offer;
        offer.broadphase = &broadphase;
        offer.proxy = proxy;
        btDbvtVolume box = btDbvtVolume::FromMM(proxy->m_aabbMin, proxy->m_aabbMax);
        for (btDbvt& set : broadphase.m_sets) set.collideTV(set.m_root, box, offer);
    }

    void Refilter() {
        refilter = false;
        struct Drop : btOverlapCallback {
            Impl* impl;
            bool processOverlap(btBroadphasePair& pair) override {
                Entry* a = EntryOf(static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject));
                Entry* b = EntryOf(static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject));
                return a && b && !impl->Meet(*a, *b);
            }
        } drop;
        drop.impl = this;
        dynamics.getPairCache()->processAllOverlappingPairs(&drop, &dispatcher);
    }

    // Pairs of a body's solids: the layer matrix decides between colliders of compounds.
    // The same rules as between Bullet objects, for colliders inside them.
    static bool ChildrenMeet(const btCollisionShape* x, const btCollisionShape* y) {
        auto* a = x ? static_cast<const ColliderSlot*>(x->getUserPointer()) : nullptr;
        auto* b = y ? static_cast<const ColliderSlot*>(y->getUserPointer()) : nullptr;
        if (!a || !b) return true;
        if (!(a->meets >> b->layer & 1u)) return false;
        if (a->group && b->group &&
            (!(a->group & MaskOf(b->group)) || !(b->group & MaskOf(a->group))))
            return false;
        return !(a->collider->isTrigger() || b->collider->isTrigger()) || a->hears || b->hears;
    }

    bool AllIgnored(const Entry& a, const Entry& b) const {
        for (ColliderSlot* x : a.colliders)
            for (ColliderSlot* y : b.colliders)
                if (!ignored.count(PairKey(x->id, y->id))) return false;
        return !a.colliders.empty() && !b.colliders.empty();
    }

    void Log(const std::string& line) { scene.world().log().Write(line); }

    // --- structure -----------------------------------------------------------------------

    BodySlot* OwnerOf(const Collider& c) {
        Rigidbody* rb = c.attachedRigidbody();
        return rb ? rb->slot_ : nullptr;
    }

    void Detach(ColliderSlot& s) {
        if (s.body && std::find(s.body->members.begin(), s.body->members.end(), &s) !=
                          s.body->members.end()) {
            // Leaving a kinematic body's shared object: it is made again without this one.
            BodySlot& b = *s.body;
            std::erase(b.members, &s);
            for (ColliderSlot* other : b.members) other->entry = nullptr;
            if (b.together) b.together.reset();
            for (ColliderSlot* other : b.members) other->single.reset();
            b.dirty = true;
        } else if (s.entry && s.entry != s.single.get() && s.body) {
            // Leaving a dynamic body: its compound goes at once (it holds this shape) and is
            // made again, without this collider, before the next step or query.
            BodySlot& b = *s.body;
            std::erase(b.solids, &s);
            for (ColliderSlot* other : b.solids) other->entry = nullptr;
            b.entry.reset();
            b.written = false;
            b.dirty = true;
        }
        s.single.reset();
        s.entry = nullptr;
    }

    bool BuildShape(ColliderSlot& s, const Pose& p) {
        ShapeKey k = KeyOf(*s.collider, s.kind, p);
        s.key = k;
        s.shape.reset();
        switch (k.kind) {
            case ShapeKind::Box: {
                auto box = std::make_unique<btBoxShape>(Bt(glm::max(k.a, glm::vec3(1e-4f))));
                box->setMargin(std::min(0.04f, 0.2f * std::min({k.a.x, k.a.y, k.a.z}) + 1e-5f));
                s.shape = std::move(box);
                break;
            }
            case ShapeKind::Sphere:
                s.shape = std::make_unique<btSphereShape>(std::max(k.a.x, 1e-4f));
                break;
            case ShapeKind::Capsule: {
                float r = std::max(k.a.x, 1e-4f), h = std::max(0.0f, k.a.y - 2 * r);
                if (k.axis == 0)
                    s.shape = std::make_unique<btCapsuleShapeX>(r, h);
                else if (k.axis == 2)
                    s.shape = std::make_unique<btCapsuleShapeZ>(r, h);
                else
                    s.shape = std::make_unique<btCapsuleShape>(r, h);
                break;
            }
            case ShapeKind::Terrain:
                return BuildTerrain(s);
            case ShapeKind::None:
            default:
                DEADGAZE_ASSERT(false, "a shape for a collider of no known shape");
                return false;
        }
        s.shape->setUserPointer(&s);
        return true;
    }

    bool BuildTerrain(ColliderSlot& s) {
        const Terrain* t = s.key.terrain;
        if (!t || t->resolution() < 2 ||
            t->heights().size() < size_t(t->resolution()) * t->resolution())
            return false;
        const int n = t->resolution();
        glm::vec3 size = t->size();
        s.heights.resize(size_t(n) * n);
        float lo = INFINITY, hi = -INFINITY;
        for (size_t k = 0; k < s.heights.size(); ++k) {
            s.heights[k] = t->heights()[k] * size.y;
            lo = std::min(lo, s.heights[k]);
            hi = std::max(hi, s.heights[k]);
        }
        // Bullet centres the field on its origin, height range included.
        s.heightOffset = 0.5f * (lo + hi);
        // Each cell splits along the diagonal from its vertex (i, j) to (i + 1, j + 1), as the
        // navigation mesh and the drawn ground split it.
        auto field = std::make_unique<btHeightfieldTerrainShape>(n, n, s.heights.data(), 1.0f, lo,
                                                                 hi, 1, PHY_FLOAT, true);
        field->setLocalScaling(btVector3(size.x / float(n - 1), 1, size.z / float(n - 1)));
        s.shape = std::move(field);
        s.shape->setUserPointer(&s);
        return true;
    }

    // Where the shape sits in the world for a collider of this pose.
    btTransform ShapeWorld(const ColliderSlot& s, const Pose& p) const {
        if (s.key.kind == ShapeKind::Terrain) {
            glm::vec3 size = s.key.a;
            return btTransform(
                btQuaternion::getIdentity(),
                Bt(s.key.b + glm::vec3(size.x * 0.5f, s.heightOffset, size.z * 0.5f)));
        }
        return btTransform(Bt(p.rotation), Bt(p.position + p.rotation * s.key.b));
    }

    int GroupOf(const ColliderSlot& s) const {
        bool moving = s.body || s.moved;
        if (s.collider->isTrigger()) return moving ? kMovingTrigger : kFixedTrigger;
        if (s.kind == ShapeKind::Terrain && !s.body) return kGround;
        return moving ? kMovingSolid : kFixedSolid;
    }

    void AddSingle(ColliderSlot& s, const Pose& p) {
        auto e = std::make_unique<Entry>(dynamics);
        e->object = std::make_unique<btCollisionObject>();
        btCollisionObject& o = *e->object;
        o.setCollisionShape(s.shape.get());
        int flags =
            s.body ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
        if (s.collider->isTrigger()) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        o.setCollisionFlags(flags);
        o.setActivationState(DISABLE_DEACTIVATION);
        o.setWorldTransform(ShapeWorld(s, p));
        o.setUserPointer(e.get());
        e->colliders = {&s};
        e->owner = s.body;
        e->gameObject = &s.collider->gameObject();
        e->group = s.group = GroupOf(s);
        Summarize(*e);
        dynamics.addCollisionObject(&o, e->group, MaskOf(e->group));
        s.single = std::move(e);
        s.entry = s.single.get();
        s.last = p;
        s.posed = true;
    }

    void Resolve(ColliderSlot& s) {
        Detach(s);
        s.dirty = false;
        s.body = OwnerOf(*s.collider);
        Look(s);
        if (s.body && !s.body->kinematic && !s.collider->isTrigger()) {
            s.body->solids.push_back(&s);
            s.body->dirty = true;
            return;
        }
        // Only for a body nobody on it listens to: such a body meets few others (the ones that
        // listen), while a listening one, such as the player's, meets many, and two shared
        // objects cost more to test against each other than their colliders one by one.
        if (s.body && s.body->kinematic && s.kind != ShapeKind::Terrain && !s.listens &&
            &s.collider->gameObject() == &s.body->body->gameObject()) {
            s.body->members.push_back(&s);
            s.body->dirty = true;
            return;
        }
        Pose p = PoseOf(s.collider->transform());
        if (!p.finite()) {
            RefusePose(s.badPose, s.collider->gameObject());
            s.dirty = true;
            return;
        }
        if (BuildShape(s, p)) AddSingle(s, p);
    }

    void RefusePose(bool& logged, const GameObject& o) {
        if (logged) return;
        logged = true;
        Log("physics: ignoring the non-finite position of \"" + o.path() + "\"");
    }

    void RebuildBody(BodySlot& b) {
        b.dirty = false;
        glm::vec3 v = b.body->velocity_, w = b.body->angularVelocity_;
        b.entry.reset();
        b.written = false;
        for (ColliderSlot* s : b.solids) s->entry = nullptr;
        b.together.reset();
        for (ColliderSlot* s : b.members) s->entry = nullptr, s->single.reset();
        if (b.kinematic) {
            BuildTogether(b);
            return;
        }
        Transform& t = b.body->transform();
        Pose bp{t.position(), t.rotation(), glm::vec3(1)};
        if (!bp.finite()) {
            RefusePose(b.badPose, b.body->gameObject());
            b.dirty = true;
            return;
        }
        b.badPose = false;

        auto e = std::make_unique<Entry>(dynamics);
        e->compound = std::make_unique<btCompoundShape>(true, int(b.solids.size()));
        glm::quat inv = glm::inverse(bp.rotation);
        for (ColliderSlot* s : b.solids) {
            Pose p = PoseOf(s->collider->transform());
            if (!p.finite()) p = bp;
            if (!BuildShape(*s, p)) continue;
            btTransform world = ShapeWorld(*s, p);
            glm::vec3 rel = inv * (Glm(world.getOrigin()) - bp.position);
            glm::quat relRot = inv * Glm(world.getRotation());
            e->compound->addChildShape(btTransform(Bt(relRot), Bt(rel)), s->shape.get());
            s->entry = e.get();
            s->last = p;
            s->posed = true;
            s->group = kDynamicSolid;
            e->colliders.push_back(s);
        }
        btCollisionShape* shape = e->compound.get();
        if (e->colliders.empty()) {
            // Only triggers: the body still falls and carries them, touching nothing itself.
            e->placeholder = std::make_unique<btSphereShape>(0.05f);
            shape = e->placeholder.get();
        }
        b.mass = std::max(b.body->mass, 1e-4f);
        btVector3 inertia(0, 0, 0);
        shape->calculateLocalInertia(b.mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(b.mass, nullptr, shape, inertia);
        auto body = std::make_unique<btRigidBody>(info);
        body->setWorldTransform(btTransform(Bt(bp.rotation), Bt(bp.position)));
        body->setLinearVelocity(Bt(v));
        body->setAngularVelocity(Bt(w));
        body->setUserPointer(e.get());
        e->owner = &b;
        e->group = kDynamicSolid;
        Summarize(*e);
        btRigidBody* raw = body.get();
        e->object = std::move(body);
        dynamics.addRigidBody(raw, kDynamicSolid, e->colliders.empty() ? 0 : MaskOf(kDynamicSolid));
        b.entry = std::move(e);
        ApplyBodyProperties(b);
    }

    void BuildTogether(BodySlot& b) {
        if (b.members.size() == 1) {
            ColliderSlot& s = *b.members[0];
            Pose p = PoseOf(s.collider->transform());
            if (!p.finite()) {
                RefusePose(s.badPose, s.collider->gameObject());
                b.dirty = true;
                return;
            }
            if (BuildShape(s, p)) AddSingle(s, p);
            return;
        }
        if (b.members.empty()) return;
        Transform& t = b.body->transform();
        Pose bp{t.position(), t.rotation(), glm::vec3(1)};
        if (!bp.finite()) {
            RefusePose(b.badPose, b.body->gameObject());
            b.dirty = true;
            return;
        }
        auto e = std::make_unique<Entry>(dynamics);
        e->compound = std::make_unique<btCompoundShape>(true, int(b.members.size()));
        glm::quat inv = glm::inverse(bp.rotation);
        int group = 0, mask = 0;
        bool solid = false;
        for (ColliderSlot* s : b.members) {
            Pose p = PoseOf(s->collider->transform());
            if (!p.finite()) p = bp;
            if (!BuildShape(*s, p)) continue;
            btTransform world = ShapeWorld(*s, p);
            glm::vec3 rel = inv * (Glm(world.getOrigin()) - bp.position);
            glm::quat relRot = inv * Glm(world.getRotation());
            e->compound->addChildShape(btTransform(Bt(relRot), Bt(rel)), s->shape.get());
            s->entry = e.get();
            s->last = p;
            s->posed = true;
            s->group = GroupOf(*s);
            group |= s->group;
            mask |= MaskOf(s->group);
            solid = solid || !s->collider->isTrigger();
            e->colliders.push_back(s);
        }
        if (e->colliders.empty()) return;
        e->object = std::make_unique<btCollisionObject>();
        btCollisionObject& o = *e->object;
        o.setCollisionShape(e->compound.get());
        int flags = btCollisionObject::CF_KINEMATIC_OBJECT;
        if (!solid) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        o.setCollisionFlags(flags);
        o.setActivationState(DISABLE_DEACTIVATION);
        o.setWorldTransform(btTransform(Bt(bp.rotation), Bt(bp.position)));
        o.setUserPointer(e.get());
        e->owner = &b;
        e->gameObject = &b.body->gameObject();
        e->group = group;
        Summarize(*e);
        e->mixed = solid && e->trigger;
        dynamics.addCollisionObject(&o, group, mask);
        b.together = std::move(e);
        b.togetherPose = bp;
    }

    void ApplyBodyProperties(BodySlot& b) {
        Rigidbody& rb = *b.body;
        b.drag = rb.drag;
        b.angularDrag = rb.angularDrag;
        b.gravity = rb.useGravity;
        if (!b.entry) return;
        auto* body = static_cast<btRigidBody*>(b.entry->object.get());
        if (std::max(rb.mass, 1e-4f) != b.mass) {
            b.mass = std::max(rb.mass, 1e-4f);
            btVector3 inertia(0, 0, 0);
            body->getCollisionShape()->calculateLocalInertia(b.mass, inertia);
            body->setMassProps(b.mass, inertia);
            body->updateInertiaTensor();
        }
        body->setDamping(std::clamp(rb.drag, 0.0f, 1.0f), std::clamp(rb.angularDrag, 0.0f, 1.0f));
        if (rb.useGravity) {
            body->setFlags(body->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
            body->setGravity(dynamics.getGravity());
        } else {
            body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
            body->setGravity(btVector3(0, 0, 0));
        }
        body->activate(true);
    }

    // --- the step ------------------------------------------------------------------------

    void Sync() {
        if (scene.world().contactListenersAdded() != listenersSeen) {
            listenersSeen = scene.world().contactListenersAdded();
            LookAgain();
        }
        // A body that turned kinematic or dynamic takes its colliders along.
        for (auto& b : bodies)
            if (b->body->isKinematic != b->kinematic) {
                b->kinematic = b->body->isKinematic;
                b->dirty = true;
                for (auto& s : colliders)
                    if (s->body == b.get()) s->dirty = true;
            }
        for (auto& s : colliders)
            if (s->dirty) Resolve(*s);
        for (auto& s : colliders) SyncCollider(*s);
        for (auto& b : bodies)
            if (b->dirty) RebuildBody(*b);
        for (auto& b : bodies) SyncBody(*b);
        if (refilter) Refilter();
    }

    void SyncCollider(ColliderSlot& s) {
        if (!s.entry) return;
        if (std::clamp(s.collider->gameObject().layer(), 0, 31) != s.layer) {
            Look(s);
            Resummarize(*s.entry);
            refilter = true;
        }
        Pose p = PoseOf(s.collider->transform());
        bool moved = !s.posed || !(p == s.last);
        if (moved && !p.finite()) {
            RefusePose(s.badPose, s.collider->gameObject());
            return;
        }
        s.badPose = false;
        // A shape field, the scale or a terrain's heights may have changed.
        bool reshaped = !(KeyOf(*s.collider, s.kind, p) == s.key);
        if (s.body && s.entry == s.body->together.get()) {
            // On the kinematic body's own object: the body moves it, and only a change of
            // shape (its centre or scale included) remakes the shared object.
            if (reshaped) s.body->dirty = true;
            s.last = p;
            return;
        }
        if (s.entry != s.single.get()) {
            // Part of a dynamic body, which moves it; a change of shape or of its place in
            // the body rebuilds the compound.
            if (reshaped || (moved && !SamePlaceInBody(s, p))) s.body->dirty = true;
            s.last = p;
            return;
        }
        if (!moved && !reshaped) return;
        bool wasPosed = s.posed;
        s.last = p;
        if (reshaped) {
            Reshape(s, p);
        } else {
            s.entry->object->setWorldTransform(ShapeWorld(s, p));
            dynamics.updateSingleAabb(s.entry->object.get());
        }
        if (moved && wasPosed && !s.moved && !s.body && s.entry) {
            // It moved: from now on it is a moving collider, not fixed geometry.
            s.moved = s.collider->moved_ = true;
            Regroup(s);
        }
    }

    bool SamePlaceInBody(const ColliderSlot& s, const Pose& p) const {
        if (!s.body || !s.body->entry) return true;
        const btTransform& bodyWorld = s.body->entry->object->getWorldTransform();
        btTransform expected = ShapeWorld(s, p);
        btTransform now = bodyWorld * s.entry->compound->getChildTransform(ChildIndex(s));
        return (expected.getOrigin() - now.getOrigin()).length2() < 1e-6f;
    }

    int ChildIndex(const ColliderSlot& s) const {
        auto& list = s.entry->colliders;
        return int(std::find(list.begin(), list.end(), &s) - list.begin());
    }

    void Reshape(ColliderSlot& s, const Pose& p) {
        s.single.reset();
        s.entry = nullptr;
        if (BuildShape(s, p)) AddSingle(s, p);
    }

    void Regroup(ColliderSlot& s) {
        btCollisionObject* o = s.entry->object.get();
        dynamics.removeCollisionObject(o);
        s.entry->group = s.group = GroupOf(s);
        Summarize(*s.entry);
        dynamics.addCollisionObject(o, s.entry->group, MaskOf(s.entry->group));
    }

    void SyncBody(BodySlot& b) {
        Rigidbody& rb = *b.body;
        if (b.together) {
            Transform& t = rb.transform();
            Pose bp{t.position(), t.rotation(), glm::vec3(1)};
            if (!(bp == b.togetherPose)) {
                if (bp.finite()) {
                    b.togetherPose = bp;
                    b.together->object->setWorldTransform(
                        btTransform(Bt(bp.rotation), Bt(bp.position)));
                    dynamics.updateSingleAabb(b.together->object.get());
                } else {
                    RefusePose(b.badPose, rb.gameObject());
                }
            }
        }
        if (rb.drag != b.drag || rb.angularDrag != b.angularDrag || rb.useGravity != b.gravity ||
            std::max(rb.mass, 1e-4f) != b.mass)
            ApplyBodyProperties(b);
        if (!b.entry) {
            rb.pending_.clear();
            rb.velocitySet_ = rb.angularVelocitySet_ = false;
            rb.velocity_ = rb.angularVelocity_ = glm::vec3(0);
            return;
        }
        auto* body = static_cast<btRigidBody*>(b.entry->object.get());
        Transform& t = rb.transform();
        glm::vec3 pos = t.position();
        glm::quat rot = t.rotation();
        if (b.written && (pos != b.writtenPosition || rot != b.writtenRotation)) {
            if (Finite(pos) && Finite(rot)) {
                // Moved by a script: the body jumps there.
                body->setWorldTransform(btTransform(Bt(rot), Bt(pos)));
                body->setInterpolationWorldTransform(body->getWorldTransform());
                body->activate(true);
                b.badPose = false;
            } else {
                RefusePose(b.badPose, rb.gameObject());
            }
        }
        if (rb.velocitySet_) body->setLinearVelocity(Bt(rb.velocity_)), body->activate(true);
        if (rb.angularVelocitySet_)
            body->setAngularVelocity(Bt(rb.angularVelocity_)), body->activate(true);
        rb.velocitySet_ = rb.angularVelocitySet_ = false;
        for (const Rigidbody::Push& push : rb.pending_) Apply(*body, b.mass, push);
        if (!rb.pending_.empty()) body->activate(true);
        rb.pending_.clear();
        b.stepVelocity = Glm(body->getLinearVelocity());
    }

    static void Apply(btRigidBody& body, float mass, const Rigidbody::Push& p) {
        btVector3 v = Bt(p.amount);
        if (p.torque) {
            btMatrix3x3 inertia = body.getInvInertiaTensorWorld();
            bool invertible = std::abs(inertia.determinant()) > 1e-12f;
            switch (p.mode) {
                case ForceMode::Force:
                    body.applyTorque(v);
                    break;
                case ForceMode::Impulse:
                    body.applyTorqueImpulse(v);
                    break;
                case ForceMode::Acceleration:
                    if (invertible) body.applyTorque(inertia.inverse() * v);
                    break;
                case ForceMode::VelocityChange:
                    if (invertible) body.applyTorqueImpulse(inertia.inverse() * v);
                    break;
                default:
                    DEADGAZE_ASSERT(false, "a torque of no known force mode");
                    break;
            }
            return;
        }
        btVector3 rel = p.atPoint ? Bt(p.at) - body.getCenterOfMassPosition() : btVector3(0, 0, 0);
        switch (p.mode) {
            case ForceMode::Force:
                body.applyForce(v, rel);
                break;
            case ForceMode::Acceleration:
                body.applyForce(v * mass, rel);
                break;
            case ForceMode::Impulse:
                body.applyImpulse(v, rel);
                break;
            case ForceMode::VelocityChange:
                body.applyImpulse(v * mass, rel);
                break;
            default:
                DEADGAZE_ASSERT(false, "a push of no known force mode");
                break;
        }
    }

    void WriteBack() {
        for (auto& b : bodies) {
            if (!b->entry) continue;
            auto* body = static_cast<btRigidBody*>(b->entry->object.get());
            const btTransform& tr = body->getWorldTransform();
            Transform& t = b->body->transform();
            t.SetPosition(Glm(tr.getOrigin()));
            t.SetRotation(Glm(tr.getRotation()));
            b->writtenPosition = t.position();
            b->writtenRotation = t.rotation();
            b->written = true;
            b->body->velocity_ = Glm(body->getLinearVelocity());
            b->body->angularVelocity_ = Glm(body->getAngularVelocity());
        }
    }

    // --- contacts ------------------------------------------------------------------------

    // Every collider pair that touched at the last step, kept from step to step in the order
    // of their keys: each step reads the manifolds Bullet holds, finds each touching pair's
    // record by its key, and tells enters (new records), stays and exits (records no manifold
    // touched this time). Only the new records are sorted and, once the tables have grown,
    // nothing is allocated.
    struct Contact {
        uint64_t key;
        ColliderSlot* a;  // the lower id
        ColliderSlot* b;
        ComponentRef<Collider> ca, cb;
        bool trigger;
        uint64_t step;  // the last step that saw it touch
    };
    struct KeyedPoint {
        uint64_t key;
        ContactPoint point;  // as seen by the pair's first collider
    };
    enum class Kind { Enter, Stay, Exit, Collide };
    struct Event {
        Kind kind;
        uint64_t key;  // the pair's
        ComponentRef<Collider> a, b;
        std::vector<ContactPoint> contacts;  // as seen by a: normals point from b to a
        glm::vec3 va{0}, vb{0};
    };

    // The record of `key`, or -1. The index is open addressing over `contacts`.
    int FindContact(uint64_t key) const {
        if (contactIndex.empty()) return -1;
        size_t mask = contactIndex.size() - 1;
        for (size_t h = HashKey(key) & mask;; h = (h + 1) & mask) {
            int i = contactIndex[h];
            if (i < 0) return -1;
            if (contacts[size_t(i)].key == key) return i;
        }
    }
    static size_t HashKey(uint64_t key) {
        key ^= key >> 29;
        key *= 0xbf58476d1ce4e5b9ull;
        return size_t(key ^ (key >> 32));
    }
    void IndexContact(int i) {
        size_t mask = contactIndex.size() - 1;
        size_t h = HashKey(contacts[size_t(i)].key) & mask;
        while (contactIndex[h] >= 0) h = (h + 1) & mask;
        contactIndex[h] = i;
    }
    void Reindex() {
        size_t want = 512;
        while (want < contacts.size() * 2) want *= 2;
        if (contactIndex.size() < want) contactIndex.resize(want);
        std::fill(contactIndex.begin(), contactIndex.end(), -1);
        for (size_t i = 0; i < contacts.size(); ++i) IndexContact(int(i));
    }

    Event& AddEvent(Kind kind, uint64_t key, const ComponentRef<Collider>& a,
                    const ComponentRef<Collider>& b) {
        if (eventCount == events.size()) events.emplace_back();
        Event& e = events[eventCount++];
        e.kind = kind;
        e.key = key;
        e.a = a;
        e.b = b;
        e.contacts.clear();
        e.va = e.vb = glm::vec3(0);
        return e;
    }

    glm::vec3 VelocityOf(const ColliderSlot& s) const {
        return s.body && s.body->entry ? s.body->stepVelocity : glm::vec3(0);
    }

    // This step's events into `events`, in the order of the pairs' keys after the exits of
    // colliders that left: the manifolds mark the records they touch and give new pairs new
    // records (sorted among themselves, then merged in); records no manifold touched end.
    void Collect() {
        eventCount = 0;
        ++stepCount;
        for (Pending& p : pendingExits) AddEvent(Kind::Exit, p.key, p.a, p.b);
        pendingExits.clear();
        fresh.clear();
        points.clear();
        btDispatcher& d = *dynamics.getDispatcher();
        for (int m = 0; m < d.getNumManifolds(); ++m) {
            btPersistentManifold* manifold = d.getManifoldByIndexInternal(m);
            if (manifold->getNumContacts() == 0) continue;
            Entry* e0 = EntryOf(manifold->getBody0());
            Entry* e1 = EntryOf(manifold->getBody1());
            if (!e0 || !e1) continue;
            for (int k = 0; k < manifold->getNumContacts(); ++k) {
                const btManifoldPoint& pt = manifold->getContactPoint(k);
                ColliderSlot* c0 = e0->Child(pt.m_index0);
                ColliderSlot* c1 = e1->Child(pt.m_index1);
                if (!c0 || !c1 || c0 == c1) continue;
                bool trigger = c0->collider->isTrigger() || c1->collider->isTrigger();
                if (pt.getDistance() > (trigger ? 0.0f : kTouching)) continue;
                uint64_t key = PairKey(c0->id, c1->id);
                if (!ignored.empty() && ignored.count(key)) continue;
                int i = FindContact(key);
                if (i >= 0 && contacts[size_t(i)].trigger == trigger) {
                    contacts[size_t(i)].step = stepCount;  // touching still
                    continue;
                }
                // New this step (or the same pair, now of the other kind: the old record is
                // left unmarked and ends).
                auto same = [key](const Contact& c) { return c.key == key; };
                auto it = std::find_if(fresh.begin(), fresh.end(), same);
                if (it == fresh.end()) {
                    bool zeroFirst = c0->id < c1->id;
                    ColliderSlot* a = zeroFirst ? c0 : c1;
                    ColliderSlot* b = zeroFirst ? c1 : c0;
                    fresh.push_back({key, a, b, a->collider, b->collider, trigger, stepCount});
                    it = fresh.end() - 1;
                }
                if (trigger) continue;
                // Bullet's normal points from body 1 towards body 0.
                glm::vec3 n = Glm(pt.m_normalWorldOnB);
                if (it->a != c0) n = -n;
                glm::vec3 p =
                    0.5f * (Glm(pt.getPositionWorldOnA()) + Glm(pt.getPositionWorldOnB()));
                points.push_back({key, {p, n, float(pt.getDistance())}});
            }
        }
        std::sort(fresh.begin(), fresh.end(),
                  [](const Contact& x, const Contact& y) { return x.key < y.key; });
        // One walk over both, in key order.
        merged.clear();
        bool changed = !fresh.empty();
        size_t i = 0, j = 0;
        while (i < contacts.size() || j < fresh.size()) {
            if (j == fresh.size() || (i < contacts.size() && contacts[i].key <= fresh[j].key)) {
                Contact& c = contacts[i++];
                if (c.step != stepCount) {
                    if (c.trigger) AddEvent(Kind::Exit, c.key, c.ca, c.cb);
                    changed = true;
                    continue;
                }
                if (c.trigger) AddEvent(Kind::Stay, c.key, c.ca, c.cb);
                merged.push_back(std::move(c));
                continue;
            }
            Contact& c = fresh[j++];
            if (c.trigger) {
                AddEvent(Kind::Enter, c.key, c.ca, c.cb);
            } else {
                Event& e = AddEvent(Kind::Collide, c.key, c.ca, c.cb);
                e.va = VelocityOf(*c.a);
                e.vb = VelocityOf(*c.b);
                for (const KeyedPoint& p : points)
                    if (p.key == c.key) e.contacts.push_back(p.point);
            }
            merged.push_back(std::move(c));
        }
        std::swap(contacts, merged);
        if (changed) Reindex();
    }

    // The behaviours that hear about a collider's contacts: on its object and on its rigid
    // body's object.
    // The behaviours that hear a collider's contacts, into `out` (reused: a crowd's triggers
    // report every step, and a fresh list each time would allocate in the steady state).
    void Listeners(Collider& c, std::vector<ComponentRef<Behaviour>>& out) {
        out.clear();
        auto add = [&](GameObject& o) {
            for (auto& comp : o.components())
                if (comp->type().phases & (kTriggerCalls | kCollisionCalls))
                    out.emplace_back(static_cast<Behaviour*>(comp.get()));
        };
        add(c.gameObject());
        // The scene knows the body of a collider it holds; others are looked up.
        Rigidbody* rb =
            c.slot_ ? (c.slot_->body ? c.slot_->body->body : nullptr) : c.attachedRigidbody();
        if (rb)
            if (&rb->gameObject() != &c.gameObject()) add(rb->gameObject());
    }

    // Lists kept per nesting depth (a contact callback may itself cause deliveries), so a
    // steady stream of contacts allocates nothing.
    struct Scratch {
        std::vector<ComponentRef<Behaviour>> listeners;
        Collision collision;
    };
    std::vector<std::unique_ptr<Scratch>> scratch;
    size_t deliveryDepth = 0;

    void Deliver(const Event& e) {
        if (scratch.size() <= deliveryDepth) scratch.push_back(std::make_unique<Scratch>());
        Scratch& mine = *scratch[deliveryDepth];
        ++deliveryDepth;
        DeliverTo(e, mine);
        --deliveryDepth;
    }

    void DeliverTo(const Event& e, Scratch& mine) {
        std::vector<ComponentRef<Behaviour>>& listeners = mine.listeners;
        for (int side = 0; side < 2; ++side) {
            const ComponentRef<Collider>& self = side ? e.b : e.a;
            const ComponentRef<Collider>& other = side ? e.a : e.b;
            if (!self || !other) continue;
            Collision& collision = mine.collision;
            if (e.kind == Kind::Collide) {
                Collider& o = *other;
                collision.collider = &o;
                collision.rigidbody = o.attachedRigidbody();
                collision.gameObject = &o.ownerObject();
                collision.contacts.assign(e.contacts.begin(), e.contacts.end());
                if (side)
                    for (ContactPoint& p : collision.contacts) p.normal = -p.normal;
                collision.relativeVelocity = side ? e.va - e.vb : e.vb - e.va;
            }
            Listeners(*self, listeners);
            for (const ComponentRef<Behaviour>& ref : listeners) {
                Behaviour* b = ref.get();
                if (!b || !b->isActiveAndEnabled() || !other) continue;
                Collider& o = *other;
                switch (e.kind) {
                    case Kind::Enter:
                        scene.world().Guard(*b, "OnTriggerEnter", [&] { b->OnTriggerEnter(o); });
                        break;
                    case Kind::Stay:
                        scene.world().Guard(*b, "OnTriggerStay", [&] { b->OnTriggerStay(o); });
                        break;
                    case Kind::Exit:
                        scene.world().Guard(*b, "OnTriggerExit", [&] { b->OnTriggerExit(o); });
                        break;
                    case Kind::Collide:
                        scene.world().Guard(*b, "OnCollisionEnter",
                                            [&] { b->OnCollisionEnter(collision); });
                        break;
                }
                if (!self) break;
            }
        }
    }

    // This step's events, in order. A pair that an earlier call of the same step ended (one
    // of its colliders switched off, destroyed or turned trigger or solid: the pick-up that
    // switches itself off on the first touch of a rig with two colliders) hears nothing
    // more from this step: no enter, stay or collision. An exit follows only an enter that
    // was heard, so the pair's exit waiting for the next step goes too when its enter does.
    void DeliverAll() {
        for (size_t i = 0; i < eventCount; ++i) {
            const Event& e = events[i];
            if (e.kind != Kind::Exit && FindContact(e.key) < 0) {
                if (e.kind == Kind::Enter)
                    std::erase_if(pendingExits, [&](const Pending& p) { return p.key == e.key; });
                continue;
            }
            Deliver(e);
        }
    }

    // A collider leaving the scene or changing kind ends its trigger contacts: the exits
    // go out with the next step's contacts.
    void EndContacts(uint32_t id) {
        size_t before = contacts.size();
        std::erase_if(contacts, [&](const Contact& c) {
            if (c.a->id != id && c.b->id != id) return false;
            if (c.trigger) pendingExits.push_back({c.key, c.ca, c.cb});
            return true;
        });
        if (contacts.size() != before) Reindex();
    }

    PhysicsScene& scene;
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    StepWorld dynamics{&dispatcher, &broadphase, &solver, &config};
    Filter filter;

    std::unordered_set<uint64_t> ignored;  // pairs of collider ids
    std::vector<Contact> contacts;         // the pairs touching after the last step
    std::vector<int> contactIndex;         // open addressing over contacts, -1 for empty
    std::vector<Contact> fresh, merged;    // this step's new records; the next list
    std::vector<KeyedPoint> points;        // this step's points of new solid pairs
    uint64_t stepCount = 0;
    std::vector<Event> events;  // this step's, the first eventCount of them; kept for reuse
    size_t eventCount = 0;
    struct Pending {
        uint64_t key;
        ComponentRef<Collider> a, b;
    };
    std::vector<Pending> pendingExits;
    uint32_t nextId = 1;
    // Declared last, so their Bullet objects leave the world before it goes.
    std::vector<std::unique_ptr<BodySlot>> bodies;
    std::vector<std::unique_ptr<ColliderSlot>> colliders;
    // Records of removed colliders, emptied, for the next collider switched on: strike
    // volumes come and go every few seconds.
    std::vector<std::unique_ptr<ColliderSlot>> spareColliders;
};

// ---- PhysicsScene ----------------------------------------------------------------------

PhysicsScene::PhysicsScene(World& world) : Subsystem(world), impl_(std::make_unique<Impl>(*this)) {
    impl_->dynamics.setGravity(Bt(gravity_));
    ReadSettings(world.sceneSettings());
}

PhysicsScene::~PhysicsScene() {
    for (auto& s : impl_->colliders) s->collider->slot_ = nullptr;
    for (auto& b : impl_->bodies) b->body->slot_ = nullptr;
    // Colliders before bodies: a collider's entry may point into a body's solids.
    impl_->colliders.clear();
    impl_->bodies.clear();
}

void PhysicsScene::SetGravity(glm::vec3 g) {
    if (!Finite(g)) {
        world().log().Write("physics: refused a non-finite gravity");
        return;
    }
    gravity_ = g;
    impl_->dynamics.setGravity(Bt(g));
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
    std::fill(std::begin(impl_->matrix), std::end(impl_->matrix), ~0u);
    impl_->reportLayers = 0;
    impl_->LookAgain();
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
    const size_t total = impl_->colliders.size() + impl_->spareColliders.size() + count;
    impl_->colliders.reserve(total);
    impl_->spareColliders.reserve(total);
    for (size_t i = 0; i < count; ++i)
        impl_->spareColliders.push_back(std::make_unique<ColliderSlot>());
}

void PhysicsScene::Add(Collider& c) {
    if (c.slot_) return;
    std::unique_ptr<ColliderSlot> s;
    if (impl_->spareColliders.empty()) {
        s = std::make_unique<ColliderSlot>();
    } else {
        s = std::move(impl_->spareColliders.back());
        impl_->spareColliders.pop_back();
    }
    s->collider = &c;
    s->moved = c.moved_;
    s->kind = KindOf(c);
    if (!c.physicsId_) c.physicsId_ = impl_->nextId++;
    s->id = c.physicsId_;
    c.slot_ = s.get();
    impl_->colliders.push_back(std::move(s));
}

void PhysicsScene::Remove(Collider& c) {
    if (!c.slot_) return;
    ColliderSlot* s = c.slot_;
    impl_->EndContacts(s->id);
    impl_->Detach(*s);
    c.slot_ = nullptr;
    auto& all = impl_->colliders;
    auto at = std::find_if(all.begin(), all.end(), [s](const auto& p) { return p.get() == s; });
    if (at == all.end()) return;
    *s = ColliderSlot{};
    impl_->spareColliders.push_back(std::move(*at));
    all.erase(at);
}

void PhysicsScene::Add(Rigidbody& b) {
    if (b.slot_) return;
    auto s = std::make_unique<BodySlot>();
    s->body = &b;
    s->kinematic = b.isKinematic;
    b.slot_ = s.get();
    impl_->bodies.push_back(std::move(s));
    // Colliders at and below it now belong to it.
    for (Collider* c : b.gameObject().GetComponentsInChildren<Collider>())
        if (c->slot_) c->slot_->dirty = true;
}

void PhysicsScene::Remove(Rigidbody& b) {
    if (!b.slot_) return;
    BodySlot* slot = b.slot_;
    for (auto& s : impl_->colliders)
        if (s->body == slot) {
            if (s->entry && s->entry != s->single.get()) s->entry = nullptr;
            s->single.reset();
            s->entry = nullptr;
            s->body = nullptr;
            s->dirty = true;
        }
    b.slot_ = nullptr;
    std::erase_if(impl_->bodies, [slot](const auto& p) { return p.get() == slot; });
}

void PhysicsScene::ShapeChanged(Collider& c) {
    if (c.slot_) c.slot_->dirty = true;
}

void PhysicsScene::TriggerChanged(Collider& c) {
    if (!c.slot_) return;
    impl_->EndContacts(c.slot_->id);
    c.slot_->dirty = true;
}

void PhysicsScene::SyncTransforms() {
    impl_->Sync();
}

size_t PhysicsScene::touchingPairs() const {
    return impl_->contacts.size();
}

void PhysicsScene::FixedStep(float dt) {
    if (!(dt > 0) || !std::isfinite(dt)) return;
    impl_->Sync();
    impl_->dynamics.stepSimulation(dt, 0);
    impl_->WriteBack();
    impl_->Collect();
    // A contact call may cause a query but never a step, so the events stay put; contacts it
    // ends only add to the next step's exits.
    impl_->DeliverAll();
}

void PhysicsScene::IgnoreCollision(Collider& a, Collider& b, bool ignore) {
    if (!a.physicsId_) a.physicsId_ = impl_->nextId++;
    if (!b.physicsId_) b.physicsId_ = impl_->nextId++;
    uint64_t key = PairKey(a.physicsId_, b.physicsId_);
    if (ignore) {
        impl_->ignored.insert(key);
        // Drop a pair the broadphase already holds; the next step ends its contacts.
        if (a.slot_ && b.slot_ && a.slot_->entry && b.slot_->entry) {
            btBroadphaseProxy* pa = a.slot_->entry->object->getBroadphaseHandle();
            btBroadphaseProxy* pb = b.slot_->entry->object->getBroadphaseHandle();
            if (pa && pb && impl_->AllIgnored(*a.slot_->entry, *b.slot_->entry))
                impl_->dynamics.getPairCache()->removeOverlappingPair(pa, pb, &impl_->dispatcher);
        }
    } else if (impl_->ignored.erase(key) && a.slot_ && b.slot_) {
        // Let the broadphase find the pair again.
        a.slot_->dirty = true;
        b.slot_->dirty = true;
    }
}

void PhysicsScene::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (a < 0 || a > 31 || b < 0 || b > 31) return;
    uint32_t* m = impl_->matrix;
    if (ignore) {
        m[a] &= ~(1u << b);
        m[b] &= ~(1u << a);
    } else {
        m[a] |= 1u << b;
        m[b] |= 1u << a;
    }
    impl_->LookAgain();
}

bool PhysicsScene::GetIgnoreLayerCollision(int a, int b) const {
    if (a < 0 || a > 31 || b < 0 || b > 31) return false;
    return !(impl_->matrix[a] >> b & 1u);
}

void PhysicsScene::SetLayerReportsTriggers(int layer, bool report) {
    if (layer < 0 || layer > 31) return;
    if (report)
        impl_->reportLayers |= 1u << layer;
    else
        impl_->reportLayers &= ~(1u << layer);
    impl_->LookAgain();
}

bool PhysicsScene::LayerReportsTriggers(int layer) const {
    return layer >= 0 && layer < 32 && (impl_->reportLayers >> layer & 1u);
}

bool PhysicsScene::IsIgnoringCollision(const Collider& a, const Collider& b) const {
    return a.physicsId_ && b.physicsId_ &&
           impl_->ignored.count(PairKey(a.physicsId_, b.physicsId_));
}

// ---- queries ----------------------------------------------------------------------------

namespace {

struct QueryFilter {
    uint32_t mask;
    bool triggers;
    bool Accept(const ColliderSlot& s) const {
        int layer = std::clamp(s.collider->gameObject().layer(), 0, 31);
        return (mask >> layer & 1u) && (triggers || !s.collider->isTrigger());
    }
    bool AcceptObject(const btCollisionObject* o) const {
        Entry* e = EntryOf(o);
        if (!e || e->colliders.empty()) return false;
        return e->colliders.size() > 1 || Accept(*e->colliders[0]);
    }
};

struct RayCallback : btCollisionWorld::RayResultCallback {
    explicit RayCallback(QueryFilter f) : filter(f) {
        m_collisionFilterGroup = -1;
        m_collisionFilterMask = -1;
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return filter.AcceptObject(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
        Entry* e = EntryOf(r.m_collisionObject);
        int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        ColliderSlot* s = e ? e->Child(e->compound ? child : 0) : nullptr;
        if (!s || !filter.Accept(*s) || r.m_hitFraction >= m_closestHitFraction)
            return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        best = s;
        normal = normalInWorld
                     ? r.m_hitNormalLocal
                     : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        return r.m_hitFraction;
    }
    QueryFilter filter;
    ColliderSlot* best = nullptr;
    btVector3 normal{0, 0, 0};
};

struct OverlapCallback : btCollisionWorld::ContactResultCallback {
    OverlapCallback(QueryFilter f, const btCollisionObject* q, std::vector<Collider*>& out)
        : filter(f), query(q), found(out) {
        m_collisionFilterGroup = -1;
        m_collisionFilterMask = -1;
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return filter.AcceptObject(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0,
                             const btCollisionObjectWrapper* w1, int, int i1) override {
        bool firstIsQuery = w0->getCollisionObject() == query;
        const btCollisionObjectWrapper* other = firstIsQuery ? w1 : w0;
        Entry* e = EntryOf(other->getCollisionObject());
        ColliderSlot* s = e ? e->Child(e->compound ? (firstIsQuery ? i1 : i0) : 0) : nullptr;
        // A shape touching in several points is found once (the list stays short: a scan).
        if (s && cp.getDistance() <= 0 && filter.Accept(*s) &&
            std::find(found.begin(), found.end(), s->collider) == found.end())
            found.push_back(s->collider);
        return 0;
    }
    QueryFilter filter;
    const btCollisionObject* query;
    std::vector<Collider*>& found;
};

}  // namespace

std::optional<RaycastHit> PhysicsScene::Raycast(glm::vec3 origin, glm::vec3 direction,
                                                float maxDistance, uint32_t layerMask) {
    if (!Finite(origin) || !Finite(direction) || std::isnan(maxDistance)) {
        world().log().Write("physics: refused a ray with a non-finite origin or direction");
        return std::nullopt;
    }
    float length = glm::length(direction);
    if (!(length > 1e-12f) || !(maxDistance > 0)) return std::nullopt;
    impl_->Sync();
    glm::vec3 d = direction / length;
    float reach = std::min(maxDistance, kMaxRayLength);
    btVector3 from = Bt(origin), to = Bt(origin + d * reach);
    RayCallback cb({layerMask, queriesHitTriggers});
    impl_->dynamics.rayTest(from, to, cb);
    if (!cb.best) return std::nullopt;
    RaycastHit hit;
    hit.collider = cb.best->collider;
    hit.rigidbody = hit.collider->attachedRigidbody();
    hit.gameObject = hit.rigidbody ? &hit.rigidbody->gameObject() : &hit.collider->gameObject();
    hit.transform = &hit.gameObject->transform();
    hit.distance = float(cb.m_closestHitFraction) * reach;
    hit.point = origin + d * hit.distance;
    hit.normal = glm::normalize(Glm(cb.normal));
    return hit;
}

void PhysicsScene::OverlapSphere(glm::vec3 centre, float radius, std::vector<Collider*>& out,
                                 uint32_t layerMask) {
    out.clear();
    if (!Finite(centre) || !std::isfinite(radius)) {
        world().log().Write("physics: refused a sphere with a non-finite centre or radius");
        return;
    }
    if (!(radius > 0)) return;
    impl_->Sync();
    btSphereShape sphere(radius);
    btCollisionObject query;
    query.setCollisionShape(&sphere);
    query.setWorldTransform(btTransform(btQuaternion::getIdentity(), Bt(centre)));
    OverlapCallback cb({layerMask, queriesHitTriggers}, &query, out);
    impl_->dynamics.contactTest(&query, cb);
}

// ---- explosions -------------------------------------------------------------------------

namespace {

// The point of a collider's shape nearest to p (p itself when inside).
glm::vec3 NearestPoint(const Collider& c, glm::vec3 p) {
    const Transform& t = c.transform();
    if (auto* box = dynamic_cast<const BoxCollider*>(&c)) {
        glm::vec3 local = t.InverseTransformPoint(p);
        glm::vec3 h = glm::abs(box->size) * 0.5f;
        return t.TransformPoint(glm::clamp(local, box->center - h, box->center + h));
    }
    glm::vec3 a, b;
    float r;
    glm::vec3 scale = t.lossyScale();
    if (auto* sphere = dynamic_cast<const SphereCollider*>(&c)) {
        a = b = t.TransformPoint(sphere->center);
        r = std::abs(sphere->radius) * MaxAbs(scale);
    } else if (auto* cap = dynamic_cast<const CapsuleCollider*>(&c)) {
        int axis = std::clamp(cap->direction, 0, 2);
        glm::vec3 s = glm::abs(scale);
        r = std::abs(cap->radius) * std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
        float half = std::max(0.0f, std::abs(cap->height) * s[axis] * 0.5f - r);
        glm::vec3 dir(0);
        dir[axis] = 1;
        glm::vec3 mid = t.TransformPoint(cap->center);
        a = mid - t.rotation() * dir * half;
        b = mid + t.rotation() * dir * half;
    } else if (auto* ground = dynamic_cast<const TerrainCollider*>(&c)) {
        const Terrain* terrain = ground->terrain();
        return terrain ? glm::vec3(p.x, terrain->SampleHeight(p), p.z) : t.position();
    } else {
        return t.position();
    }
    glm::vec3 ab = b - a;
    float len2 = glm::dot(ab, ab);
    float k = len2 > 0 ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
    glm::vec3 q = a + ab * k, to = p - q;
    float d = glm::length(to);
    return d <= r ? p : q + to * (r / d);
}

}  // namespace

void PhysicsScene::ApplyExplosion(Rigidbody& b, float force, glm::vec3 centre, float radius,
                                  float upwardsModifier, ForceMode mode) {
    glm::vec3 point = b.transform().position();
    float best = INFINITY;
    for (Collider* c : b.gameObject().GetComponentsInChildren<Collider>()) {
        if (!c->isActiveAndEnabled() || c->attachedRigidbody() != &b) continue;
        glm::vec3 q = NearestPoint(*c, centre);
        float d = glm::distance(q, centre);
        if (d < best) best = d, point = q;
    }
    float distance = glm::distance(point, centre);
    if (radius > 0 && distance > radius) return;
    float falloff = radius > 0 ? 1.0f - distance / radius : 1.0f;
    glm::vec3 from = centre - glm::vec3(0, upwardsModifier, 0);
    glm::vec3 dir = point - from;
    float len = glm::length(dir);
    dir = len > 1e-6f ? dir / len : glm::vec3(0, 1, 0);
    b.AddForceAtPosition(dir * (force * falloff), point, mode);
}

}  // namespace engine
