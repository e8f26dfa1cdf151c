// Ray casts, sphere overlaps, capsule sweeps and slides, and explosion pushes.
#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

#include "engine/core/Assert.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/PhysicsScene.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/physics/TerrainCollider.h"
#include "engine/physics/internal/SceneImpl.h"
#include "engine/terrain/Terrain.h"

namespace engine {

namespace {
// Caps the reach of rays and sweeps, so the default infinite maxDistance still gives Bullet a
// finite end point. Bullet reports hits as a fraction of that reach: a fraction of 0.00025 on a
// capped ray is 25 units.
constexpr float kMaxRayLength = 100000.0f;

// What a query met: the collider, its body and object, and where.
RaycastHit HitOn(Collider* collider, float distance, glm::vec3 point, glm::vec3 normal) {
    RaycastHit hit;
    hit.collider = collider;
    hit.rigidbody = collider->attachedRigidbody();
    hit.gameObject = hit.rigidbody ? &hit.rigidbody->gameObject() : &collider->gameObject();
    hit.transform = &hit.gameObject->transform();
    hit.distance = distance;
    hit.point = point;
    // Needs a normal of non-zero length, since normalising a zero vector gives NaN. Sweep cannot
    // pass one: its callback turns down a zero normal as not facing the motion.
    hit.normal = glm::normalize(normal);
    return hit;
}
}  // namespace

// ---- queries ----------------------------------------------------------------------------

namespace {

// Filters in two stages: AcceptObject is a cheap test on a whole Bullet object before its shapes
// are looked at, and Accept is the exact test on the one collider that was met.
struct QueryFilter {
    uint32_t mask;
    bool triggers;
    bool Accept(const ColliderSlot& s) const {
        // Keeps the shift below within 0..31, because shifting a 32-bit mask by more is undefined.
        // A layer of 40 counts as 31.
        int layer = std::clamp(s.collider->gameObject().layer(), 0, 31);
        return (mask >> layer & 1u) && (triggers || !s.collider->isTrigger());
    }
    bool AcceptObject(const btCollisionObject* o) const {
        Entry* e = EntryOf(o);
        if (!e || e->colliders.empty()) return false;
        // Colliders sharing one object may differ in layer or trigger flag, so an object with
        // several is let through and the callbacks run Accept on the child that was hit. A lone
        // collider is settled here.
        return e->colliders.size() > 1 || Accept(*e->colliders[0]);
    }
};

// Keeps the nearest hit whose collider passes the filter. `best` stays null when nothing does,
// which is how Raycast tells a miss.
struct RayCallback : btCollisionWorld::RayResultCallback {
    explicit RayCallback(QueryFilter f) : filter(f) {
        // All bits set, so Bullet's own groups keep nothing out; needsCollision decides by layer
        // and trigger flag instead.
        m_collisionFilterGroup = -1;
        m_collisionFilterMask = -1;
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return filter.AcceptObject(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
        Entry* e = EntryOf(r.m_collisionObject);
        // For a compound Bullet puts the child's index in m_triangleIndex. For a single shape the
        // info may be missing or name a triangle, so slot 0 is used there whatever it says.
        int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        ColliderSlot* s = e ? e->Child(e->compound ? child : 0) : nullptr;
        // A refused hit leaves the closest fraction as it was, so what lies behind is still found:
        // a filtered trigger at 0.2 does not hide a wall at 0.5.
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

// Collects colliders straight into the caller's vector, which OverlapSphere has emptied
// beforehand. The duplicate check relies on that, as it compares against everything already in the
// list.
struct OverlapCallback : btCollisionWorld::ContactResultCallback {
    OverlapCallback(QueryFilter f, const btCollisionObject* q, std::vector<Collider*>& out)
        : filter(f), query(q), found(out) {
        m_collisionFilterGroup = -1;
        m_collisionFilterMask = -1;
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return filter.AcceptObject(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }
    // Bullet can report points where the shapes are still slightly apart. Those have a positive
    // distance and are dropped, so only shapes that touch or reach into the sphere are listed.
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0,
                             const btCollisionObjectWrapper* w1, int, int i1) override {
        // The query sphere may come as either side of the pair. The child index has to be read
        // from the same side as the other object, or a compound would name the wrong collider.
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

// The mover's own colliders: on `ignore` itself, or on a rigid body there.
bool OwnedBy(const Collider& c, const GameObject* ignore) {
    // Without an object to ignore nothing is the mover's own; the early return also keeps null
    // from being compared with real objects.
    if (!ignore) return false;
    if (&c.gameObject() == ignore) return true;
    // Catches colliders on other objects, such as children of the mover, that belong to the rigid
    // body on `ignore`.
    const Rigidbody* b = c.attachedRigidbody();
    return b && &b->gameObject() == ignore;
}

// Keeps the nearest solid hit that opposes the motion. `dir` must be the unit direction of the
// sweep, since the facing test below compares it with the normal.
struct SweepCallback : btCollisionWorld::ConvexResultCallback {
    SweepCallback(QueryFilter f, const GameObject* ig, btVector3 d)
        : filter(f), ignore(ig), dir(d) {
        m_collisionFilterGroup = -1;
        m_collisionFilterMask = -1;
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (!filter.AcceptObject(o)) return false;
        // Not null here: AcceptObject has already refused objects without an entry. The two checks
        // that follow drop the mover's whole object before any shape is swept; OwnedBy repeats the
        // test per collider for what gets through.
        const Entry* e = EntryOf(o);
        if (ignore && e->owner && &e->owner->body->gameObject() == ignore) return false;
        return !ignore || e->gameObject != ignore;
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
        Entry* e = EntryOf(r.m_hitCollisionObject);
        int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        ColliderSlot* s = e ? e->Child(e->compound ? child : 0) : nullptr;
        if (!s || !filter.Accept(*s) || OwnedBy(*s->collider, ignore) ||
            r.m_hitFraction >= m_closestHitFraction)
            return m_closestHitFraction;
        // The facing test scales its tolerance by the normal's length, so the normal need not be
        // unit. Moving along (1, 0, 0), a wall with normal (-1, 0, 0) gives -1 and counts, while a
        // floor with normal (0, 1, 0) gives 0 and is passed over. Passing over leaves the closest
        // fraction alone, so a surface further on can still stop the sweep.
        btVector3 n = normalInWorld ? r.m_hitNormalLocal
                                    : r.m_hitCollisionObject->getWorldTransform().getBasis() *
                                          r.m_hitNormalLocal;
        // Moving away from the surface or along it: the sweep is leaving a shape it starts in.
        if (n.dot(dir) >= -1e-4f * n.length()) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        best = s;
        normal = n;
        // In spite of the field's name, Bullet gives this point in world space for convex sweeps,
        // so it needs no transform.
        point = r.m_hitPointLocal;
        return r.m_hitFraction;
    }
    QueryFilter filter;
    const GameObject* ignore;
    btVector3 dir;
    ColliderSlot* best = nullptr;
    btVector3 normal{0, 0, 0}, point{0, 0, 0};
};

// Hands a sweep's hits against one child of a compound to the sweep's callback, naming the
// child, as Bullet does when it sweeps against a whole compound.
struct ChildResult : btCollisionWorld::ConvexResultCallback {
    ChildResult(int i, btCollisionWorld::ConvexResultCallback& to) : child(i), user(to) {
        // Starts from the nearest hit so far, so a child further away than that is not reported at
        // all.
        m_closestHitFraction = user.m_closestHitFraction;
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
        btCollisionWorld::LocalShapeInfo info;
        info.m_shapePart = -1;
        info.m_triangleIndex = child;
        // Info the child's shape brought itself is kept. `info` lives on the stack, so the
        // receiving callback must read it during the call and not keep the pointer.
        if (!r.m_localShapeInfo) r.m_localShapeInfo = &info;
        const btScalar result = user.addSingleResult(r, normalInWorld);
        // Copied back instead of taken from the hit, because the sweep's callback may refuse it.
        // If it refuses a hit at 0.3 while its closest is 0.8, the limit stays 0.8.
        m_closestHitFraction = user.m_closestHitFraction;
        return result;
    }
    int child;
    btCollisionWorld::ConvexResultCallback& user;
};

// Bullet's convex sweep, but a kinematic body's shared object (its capsule beside a trigger
// sphere, which is wider) is swept against its solids alone. Bullet would sweep against every
// child and leave the trigger's hit to the callback to throw away: in a crowd each sweep met
// every neighbour's sense sphere, the dearer for starting inside it, and the crowd's sweeps
// grew with its density. The other objects are swept as Bullet sweeps them.
struct SweepWalk : btBroadphaseRayCallback {
    SweepWalk(const btConvexShape* s, const btTransform& f, const btTransform& t, SweepCallback& cb)
        : shape(s), from(f), to(t), result(cb) {
        const btVector3 along = to.getOrigin() - from.getOrigin();
        const btVector3 dir = along.normalized();
        for (int i = 0; i < 3; ++i) {
            // The broadphase tests boxes with the inverse direction and its signs. An axis without
            // motion gets a huge value instead of a division by zero: direction (0, 0, -1) gives
            // large, large, -1 and signs 0, 0, 1.
            m_rayDirectionInverse[i] =
                dir[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : 1 / dir[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0;
        }
        // The direction is unit length, so this is the length of the sweep, beyond which the
        // broadphase looks no further.
        m_lambda_max = dir.dot(along);
    }
    bool process(const btBroadphaseProxy* proxy) override {
        if (result.m_closestHitFraction == btScalar(0)) return false;  // nothing comes nearer
        auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (!result.needsCollision(o->getBroadphaseHandle())) return true;
        const Entry* e = EntryOf(o);
        // Only a compound marked mixed is taken apart below. Anything else is swept whole, and the
        // callback picks out the collider by its child index.
        if (!e || !e->mixed || !e->compound) {
            btCollisionWorld::objectQuerySingle(shape, from, to, o, o->getCollisionShape(),
                                                o->getWorldTransform(), result, 0);
            return true;
        }
        // The sweep's box in the compound's own space, to pass over solids it cannot reach.
        const btTransform inverse = o->getWorldTransform().inverse();
        btVector3 low, high, toLow, toHigh;
        // Both ends have the same rotation, so the union of the two end boxes covers the whole
        // path: x from 0 to 1 at the start and 4 to 5 at the end gives 0 to 5.
        shape->getAabb(inverse * from, low, high);
        shape->getAabb(inverse * to, toLow, toHigh);
        low.setMin(toLow);
        high.setMax(toHigh);
        for (int i = 0; i < e->compound->getNumChildShapes(); ++i) {
            const ColliderSlot* s = e->Child(i);
            if (!s || s->collider->isTrigger()) continue;
            btVector3 childLow, childHigh;
            e->compound->getChildShape(i)->getAabb(e->compound->getChildTransform(i), childLow,
                                                   childHigh);
            if (!TestAabbAgainstAabb2(low, high, childLow, childHigh)) continue;
            // Made anew for each child, so it picks up the nearest fraction left by the children
            // before it.
            ChildResult child(i, result);
            btCollisionWorld::objectQuerySingle(
                shape, from, to, o, e->compound->getChildShape(i),
                o->getWorldTransform() * e->compound->getChildTransform(i), child, 0);
        }
        return true;
    }
    const btConvexShape* shape;
    btTransform from, to;
    SweepCallback& result;
};

void SweepScene(Simulation& sim, const btConvexShape* shape, const btTransform& from,
                const btTransform& to, SweepCallback& cb) {
    // The box round the shape over the sweep, as Bullet makes it.
    btVector3 linear, angular, low, high;
    btTransformUtil::calculateVelocity(from, to, 1, linear, angular);
    btTransform turn;
    turn.setIdentity();
    turn.setRotation(from.getRotation());
    // The linear motion is given as zero because the ray from start to end already covers it;
    // adding it would swell the box by the sweep's whole length. The transform has no origin for
    // the same reason: the box is relative to the ray.
    shape->calculateTemporalAabb(turn, btVector3(0, 0, 0), angular, 1, low, high);
    SweepWalk walk(shape, from, to, cb);
    sim.broadphase.rayTest(from.getOrigin(), to.getOrigin(), walk, low, high);
}

}  // namespace

std::optional<RaycastHit> PhysicsScene::Raycast(glm::vec3 origin, glm::vec3 direction,
                                                float maxDistance, uint32_t layerMask) {
    world().CheckThread();
    // An infinite maxDistance is allowed and capped later; only NaN is refused.
    if (!Finite(origin) || !Finite(direction) || std::isnan(maxDistance)) {
        world().log().Write("physics: refused a ray with a non-finite origin or direction");
        return std::nullopt;
    }
    float length = glm::length(direction);
    if (!(length > 1e-12f) || !(maxDistance > 0)) return std::nullopt;
    // Objects moved since the last step have to be taken in before the ray can meet them where
    // they now stand. This happens on each call, without looking at batch_.
    impl_->Sync();
    glm::vec3 d = direction / length;
    float reach = std::min(maxDistance, kMaxRayLength);
    btVector3 from = Bt(origin), to = Bt(origin + d * reach);
    RayCallback cb({layerMask, queriesHitTriggers});
    impl_->sim.dynamics.rayTest(from, to, cb);
    if (!cb.best) return std::nullopt;
    // The fraction is of the capped reach, not of maxDistance: 0.25 on a reach of 40 is 10 units.
    const float distance = float(cb.m_closestHitFraction) * reach;
    return HitOn(cb.best->collider, distance, origin + d * distance, Glm(cb.normal));
}

void PhysicsScene::OverlapSphere(glm::vec3 centre, float radius, std::vector<Collider*>& out,
                                 uint32_t layerMask) {
    world().CheckThread();
    // Emptied before the checks, so a refused or empty query leaves no colliders from an earlier
    // one.
    out.clear();
    if (!Finite(centre) || !std::isfinite(radius)) {
        world().log().Write("physics: refused a sphere with a non-finite centre or radius");
        return;
    }
    if (!(radius > 0)) return;
    impl_->Sync();
    btSphereShape sphere(radius);
    // A temporary object that is never added to the world. It and its shape need to live only
    // until contactTest returns.
    btCollisionObject query;
    query.setCollisionShape(&sphere);
    query.setWorldTransform(btTransform(btQuaternion::getIdentity(), Bt(centre)));
    OverlapCallback cb({layerMask, queriesHitTriggers}, &query, out);
    impl_->sim.dynamics.contactTest(&query, cb);
}

std::optional<RaycastHit> PhysicsScene::CapsuleCast(glm::vec3 point1, glm::vec3 point2,
                                                    float radius, glm::vec3 direction,
                                                    float maxDistance, uint32_t layerMask,
                                                    const GameObject* ignore) {
    world().CheckThread();
    // Sweep itself never syncs, so this is the one place a single cast takes in changes, and a
    // batch can leave it out.
    if (!batch_) impl_->Sync();
    return Sweep(point1, point2, radius, direction, maxDistance, layerMask, ignore);
}

std::optional<RaycastHit> PhysicsScene::Sweep(glm::vec3 point1, glm::vec3 point2, float radius,
                                              glm::vec3 direction, float maxDistance,
                                              uint32_t layerMask, const GameObject* ignore) {
    if (!Finite(point1) || !Finite(point2) || !Finite(direction) || !std::isfinite(radius) ||
        std::isnan(maxDistance)) {
        world().log().Write("physics: refused a capsule sweep with a non-finite argument");
        return std::nullopt;
    }
    float length = glm::length(direction);
    if (!(length > 1e-12f) || !(maxDistance > 0) || !(radius > 0)) return std::nullopt;
    glm::vec3 d = direction / length;
    float reach = std::min(maxDistance, kMaxRayLength);
    glm::vec3 axis = point2 - point1;
    float span = glm::length(axis);
    btVector3 mid = Bt((point1 + point2) * 0.5f);
    btQuaternion turn = btQuaternion::getIdentity();
    btSphereShape sphere(radius);
    // Bullet's capsule height is the distance between the cap centres, without the radii. Points
    // at y 0.5 and 1.5 with radius 0.5 give a span of 1, a capsule 2 tall and a middle at y 1.
    btCapsuleShape capsule(radius, span);
    btConvexShape* shape = &sphere;
    // With the points practically together there is no axis to divide by its length, so the sphere
    // is swept unrotated.
    if (span > 1e-6f) {
        shape = &capsule;
        // Bullet's capsule stands along its local Y, so Y is turned onto the segment.
        turn = shortestArcQuat(btVector3(0, 1, 0), Bt(axis / span));
    }
    btTransform from(turn, mid), to(turn, mid + Bt(d * reach));
    // Triggers are left out whatever queriesHitTriggers says.
    SweepCallback cb({layerMask, false}, ignore, Bt(d));
    SweepScene(impl_->sim, shape, from, to, cb);
    if (!cb.best) return std::nullopt;
    return HitOn(cb.best->collider, float(cb.m_closestHitFraction) * reach, Glm(cb.point),
                 Glm(cb.normal));
}

void PhysicsScene::BeginQueryBatch() {
    world().CheckThread();
    // Must come before the batch starts, since the capsule queries inside it use the scene exactly
    // as taken in here. The flag is a plain bool, so batches do not nest: one EndQueryBatch ends
    // them all.
    impl_->Sync();
    batch_ = true;
}

glm::vec3 PhysicsScene::SlideCapsule(glm::vec3 point1, glm::vec3 point2, float radius,
                                     glm::vec3 motion, uint32_t layerMask, const GameObject* ignore,
                                     int maxSlides, float skin) {
    world().CheckThread();
    if (!Finite(motion)) {
        world().log().Write("physics: refused a capsule slide with a non-finite motion");
        return glm::vec3(0);
    }
    if (!batch_) impl_->Sync();
    skin = std::max(skin, 0.0f);
    glm::vec3 moved(0), left = motion;
    // Motion still left after the last sweep is dropped, and a maxSlides of 0 gives no motion at
    // all.
    for (int i = 0; i < maxSlides; ++i) {
        float len = glm::length(left);
        if (!(len > 1e-6f)) break;
        glm::vec3 dir = left / len;
        // Looks `skin` further than the motion, so a wall just past its end still keeps its gap:
        // moving 1 towards a wall at 1.005 with skin 0.01 stops at 0.995.
        auto hit =
            Sweep(point1 + moved, point2 + moved, radius, dir, len + skin, layerMask, ignore);
        if (!hit) {
            moved += left;
            break;
        }
        // A surface already nearer than `skin` gives a negative distance, which becomes 0 so the
        // capsule stays put instead of backing off.
        float go = std::clamp(hit->distance - skin, 0.0f, len);
        moved += dir * go;
        left = dir * (len - go);
        // Relies on the unit normal from HitOn. Motion (3, 0, 4) meeting a wall of normal (0, 0,
        // -1) at distance 2.01 goes 2, to (1.2, 0, 1.6). Of the remaining (1.8, 0, 2.4) the z part
        // is dropped, and the next sweep tries (1.8, 0, 0). Head-on nothing remains and the loop
        // ends.
        left -= hit->normal * glm::dot(left, hit->normal);
    }
    return moved;
}

// ---- explosions -------------------------------------------------------------------------

namespace {

// The point of a collider's shape nearest to p (p itself when inside).
glm::vec3 NearestPoint(const Collider& c, glm::vec3 p) {
    const Transform& t = c.transform();
    if (auto* box = dynamic_cast<const BoxCollider*>(&c)) {
        glm::vec3 local = t.InverseTransformPoint(p);
        // A negative size would swap the bounds of the clamp, which is undefined, hence the
        // absolute value.
        glm::vec3 h = glm::abs(box->size) * 0.5f;
        return t.TransformPoint(glm::clamp(local, box->center - h, box->center + h));
    }
    // Spheres and capsules are both reduced to a segment a..b with a radius r round it, in world
    // space; a sphere's segment is a single point.
    glm::vec3 a, b;
    float r;
    glm::vec3 scale = t.lossyScale();
    if (auto* sphere = dynamic_cast<const SphereCollider*>(&c)) {
        a = b = t.TransformPoint(sphere->center);
        r = std::abs(sphere->radius) * MaxAbs(scale);
    } else if (auto* cap = dynamic_cast<const CapsuleCollider*>(&c)) {
        int axis = std::clamp(cap->direction, 0, 2);
        glm::vec3 s = glm::abs(scale);
        // The radius scales with the larger of the two axes across the capsule, and its length
        // with the axis along it.
        r = std::abs(cap->radius) * std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
        // The height includes both caps. Height 2 and radius 0.5 at scale 1 give a half segment of
        // 0.5; height 1 or less gives 0, so the capsule becomes a sphere.
        float half = std::max(0.0f, std::abs(cap->height) * s[axis] * 0.5f - r);
        glm::vec3 dir(0);
        dir[axis] = 1;
        glm::vec3 mid = t.TransformPoint(cap->center);
        a = mid - t.rotation() * dir * half;
        b = mid + t.rotation() * dir * half;
    } else if (auto* ground = dynamic_cast<const TerrainCollider*>(&c)) {
        const Terrain* terrain = ground->terrain();
        // Takes the ground at p's own x and z, straight above or below it, not the closest spot on
        // a slope.
        return terrain ? glm::vec3(p.x, terrain->SampleHeight(p), p.z) : t.position();
    } else {
        return t.position();
    }
    glm::vec3 ab = b - a;
    float len2 = glm::dot(ab, ab);
    // A sphere has a segment of length 0, so k is 0 instead of a division by zero. The clamp keeps
    // the point between the cap centres.
    float k = len2 > 0 ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
    glm::vec3 q = a + ab * k, to = p - q;
    float d = glm::length(to);
    // Beyond this test d is greater than r, so the division is never by zero. With d 4 and r 1 the
    // result lies a quarter of the way from q to p.
    return d <= r ? p : q + to * (r / d);
}

}  // namespace

void PhysicsScene::ApplyExplosion(Rigidbody& b, float force, glm::vec3 centre, float radius,
                                  float upwardsModifier, ForceMode mode) {
    world().CheckThread();
    DEADGAZE_ASSERT(&b.world() == &world(), "an explosion on a body of another world");
    // The fallback for a body without an enabled collider: it is pushed at its own position.
    glm::vec3 point = b.transform().position();
    float best = INFINITY;
    for (Collider* c : b.gameObject().GetComponentsInChildren<Collider>()) {
        // The search includes child objects, which may carry colliders of another body or
        // switched-off ones; neither may decide where this body is pushed.
        if (!c->isActiveAndEnabled() || c->attachedRigidbody() != &b) continue;
        glm::vec3 q = NearestPoint(*c, centre);
        float d = glm::distance(q, centre);
        if (d < best) best = d, point = q;
    }
    float distance = glm::distance(point, centre);
    if (radius > 0 && distance > radius) return;
    // At distance 2 of a radius of 8 the falloff is 0.75, so a force of 100 pushes with 75. A
    // centre inside a collider has distance 0 and pushes with full force.
    float falloff = radius > 0 ? 1.0f - distance / radius : 1.0f;
    // The shift changes only the direction; distance and falloff were taken from the real centre.
    // With a modifier of 1, a point level with the centre and 1 unit beside it is pushed up at 45
    // degrees.
    glm::vec3 from = centre - glm::vec3(0, upwardsModifier, 0);
    glm::vec3 dir = point - from;
    float len = glm::length(dir);
    // When the point coincides with the shifted centre, as with a centre inside a collider and no
    // modifier, there is no direction to take and the push goes straight up.
    dir = len > 1e-6f ? dir / len : glm::vec3(0, 1, 0);
    b.AddForceAtPosition(dir * (force * falloff), point, mode);
}

}  // namespace engine
