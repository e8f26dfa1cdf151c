// Ray casts, sphere overlaps and explosion pushes.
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
constexpr float kMaxRayLength = 100000.0f;
}  // namespace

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
    world().CheckThread();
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
    impl_->sim.dynamics.rayTest(from, to, cb);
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
    world().CheckThread();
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
    impl_->sim.dynamics.contactTest(&query, cb);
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
    world().CheckThread();
    DEADGAZE_ASSERT(&b.world() == &world(), "an explosion on a body of another world");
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
