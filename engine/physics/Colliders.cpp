// The colliders' own side: their fields for scene files and their link to the physics scene.
#include <algorithm>
#include <cmath>

#include "engine/core/Registry.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/PhysicsScene.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/physics/TerrainCollider.h"
#include "engine/terrain/Terrain.h"

namespace engine {

namespace {
// A collider larger than this is a typing slip: the level itself is 1000 m across.
constexpr double kMaxColliderExtent = 10000;
}  // namespace

bool Bounds::Contains(glm::vec3 p) const {
    glm::vec3 d = glm::abs(p - center);
    return d.x <= extents.x && d.y <= extents.y && d.z <= extents.z;
}

// Boxes overlap when, on every axis, their centres are no further apart than their half sizes
// added. Touching faces count: two unit boxes with centres 1 apart give 1 <= 0.5 + 0.5.
bool Bounds::Intersects(const Bounds& o) const {
    glm::vec3 d = glm::abs(o.center - center), r = extents + o.extents;
    return d.x <= r.x && d.y <= r.y && d.z <= r.z;
}

void Collider::Describe(Type<Collider>& t) {
    t.field("center", &Collider::center, Limit{-kMaxColliderExtent, kMaxColliderExtent});
    t.field("isTrigger", &Collider::isTrigger_);
}

// An unchanged value returns early, because TriggerChanged ends the collider's contacts and marks
// its record for rebuilding. Trigger exits caused here go out with the next step.
void Collider::SetTrigger(bool trigger) {
    if (trigger == isTrigger_) return;
    isTrigger_ = trigger;
    if (slot_)
        if (auto* scene = world().FindService<PhysicsScene>()) scene->TriggerChanged(*this);
}

// Only marks the record dirty; the rebuild waits for the next Sync, which a step, a ray or a
// sphere query runs first.
void Collider::ShapeChanged() {
    if (slot_)
        if (auto* scene = world().FindService<PhysicsScene>()) scene->ShapeChanged(*this);
}

void Collider::OnEnable() {
    world().Service<PhysicsScene>().Add(*this);
}

// Remove also queues exits for the triggers this collider was touching, delivered with the next
// step.
void Collider::OnDisable() {
    if (auto* scene = world().FindService<PhysicsScene>()) scene->Remove(*this);
}

// A body that is inactive or disabled is passed over and the walk goes on to the parents, so the
// answer can change when a body is switched on or off.
Rigidbody* Collider::attachedRigidbody() const {
    // Walked in place: rays ask for it on every hit.
    for (const Transform* t = &transform(); t; t = t->parent())
        for (auto& c : t->gameObject().components())
            if (auto* body = dynamic_cast<Rigidbody*>(c.get()); body && body->isActiveAndEnabled())
                return body;
    return nullptr;
}

GameObject& Collider::ownerObject() const {
    Rigidbody* body = attachedRigidbody();
    return body ? body->gameObject() : gameObject();
}

// Transforms all eight corners, since a rotated box can reach furthest at any of them. The bits of
// k pick the signs: k = 5 is +x, -y, +z. Half extents of 1 turned 45 degrees about y become about
// 1.41, 1, 1.41. For round shapes this encloses their local box, so it can be larger than the
// shape itself.
Bounds Collider::bounds() const {
    Bounds local = localBounds();
    glm::mat4 m = transform().localToWorld();
    glm::vec3 lo(INFINITY), hi(-INFINITY);
    for (int k = 0; k < 8; ++k) {
        glm::vec3 corner = local.center + local.extents * glm::vec3(k & 1 ? 1 : -1, k & 2 ? 1 : -1,
                                                                    k & 4 ? 1 : -1);
        glm::vec3 w = glm::vec3(m * glm::vec4(corner, 1));
        lo = glm::min(lo, w);
        hi = glm::max(hi, w);
    }
    return {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
}

std::string Collider::ToString() const {
    return gameObject().name() + " (" + typeName() + ")";
}

Transform& Collision::transform() const {
    if (!gameObject) ThrowMissingReference("object");
    return gameObject->transform();
}

void BoxCollider::Describe(Type<BoxCollider>& t) {
    t.inherit<Collider>();
    // Zero is accepted here; the physics scene raises each half size to at least 0.0001 when it
    // builds the shape.
    t.field("size", &BoxCollider::size, Limit{0, kMaxColliderExtent});
    t.field("navObstacle", &BoxCollider::navObstacle);
}

void SphereCollider::Describe(Type<SphereCollider>& t) {
    t.inherit<Collider>();
    t.field("radius", &SphereCollider::radius, Limit{0, kMaxColliderExtent});
}

void CapsuleCollider::Describe(Type<CapsuleCollider>& t) {
    t.inherit<Collider>();
    t.field("radius", &CapsuleCollider::radius, Limit{0, kMaxColliderExtent});
    t.field("height", &CapsuleCollider::height, Limit{0, kMaxColliderExtent});
    // Has no limit here, so code that indexes an axis with it clamps it to 0..2 first.
    t.field("direction", &CapsuleCollider::direction);
}

// Radius 0.5 and height 2 along y give half extents 0.5, 1, 0.5. A height below twice the radius
// leaves a sphere's box, just as the physics shape loses its straight part.
Bounds CapsuleCollider::localBounds() const {
    glm::vec3 e(radius);
    e[std::clamp(direction, 0, 2)] = std::max(radius, height * 0.5f);
    return {center, e};
}

void TerrainCollider::Describe(Type<TerrainCollider>& t) {
    t.inherit<Collider>();
}

// A Terrain on the same object wins over the active one. The result may be null, which callers
// must check.
Terrain* TerrainCollider::terrain() const {
    if (Terrain* own = GetComponent<Terrain>()) return own;
    return Terrain::Active(world());
}

Bounds TerrainCollider::localBounds() const {
    const Terrain* t = terrain();
    if (!t) return {};
    // Heights are fractions of size.y. The inverted start values remain inverted only when there
    // are no heights, and the box is then flat at 0.
    float lo = 1, hi = 0;
    for (float h : t->heights()) lo = std::min(lo, h), hi = std::max(hi, h);
    if (lo > hi) lo = hi = 0;
    glm::vec3 size = t->size();
    // The grid hangs off its terrain's object; this collider's object may sit elsewhere.
    glm::vec3 offset =
        t->attached() ? t->transform().position() - transform().position() : glm::vec3(0);
    // The grid runs from its origin towards +x and +z rather than around it. Heights 0.25 to 0.75
    // with size.y = 40 span 10 to 30 above the offset.
    glm::vec3 mn = offset + glm::vec3(0, lo * size.y, 0),
              mx = offset + glm::vec3(size.x, hi * size.y, size.z);
    return {(mn + mx) * 0.5f, (mx - mn) * 0.5f};
}

// Collider itself is not added: it is abstract, and its fields reach the concrete types through
// inherit.
void RegisterPhysicsTypes(TypeRegistry& types) {
    types.Add<BoxCollider>("BoxCollider");
    types.Add<SphereCollider>("SphereCollider");
    types.Add<CapsuleCollider>("CapsuleCollider");
    types.Add<TerrainCollider>("TerrainCollider");
    types.Add<Rigidbody>("Rigidbody");
}

}  // namespace engine
