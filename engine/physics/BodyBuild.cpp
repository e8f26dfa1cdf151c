/*
 * Turns the scene's colliders and rigidbodies into Bullet objects. Resolve sorts a collider into
 * one of three forms: a child of its dynamic body's compound, a member of the object a kinematic
 * body's colliders share, or an object of its own. The first two only mark the body dirty, and
 * RebuildBody later makes the whole body in one go, while the third is made at once by AddAlone.
 * All three pass through KeyOf and BuildShape, which leave in the slot the key that later tells
 * whether the shape has changed. Bullet holds shapes by raw pointer, so an object has to go before
 * the shape it uses is replaced. A pose that is not finite leaves the slot or body dirty, to be
 * tried again.
 */
#include "engine/physics/internal/BodyBuild.h"

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Assert.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/SphereCollider.h"
#include "engine/physics/TerrainCollider.h"
#include "engine/terrain/Terrain.h"

namespace engine {

// The kind found here decides the static_casts in KeyOf, so a new collider class needs a case
// here, in KeyOf and in BuildShape.
ShapeKind KindOf(const Collider& c) {
    if (dynamic_cast<const BoxCollider*>(&c)) return ShapeKind::Box;
    if (dynamic_cast<const SphereCollider*>(&c)) return ShapeKind::Sphere;
    if (dynamic_cast<const CapsuleCollider*>(&c)) return ShapeKind::Capsule;
    if (dynamic_cast<const TerrainCollider*>(&c)) return ShapeKind::Terrain;
    DEADGAZE_ASSERT(false, "a collider of no known shape");
    return ShapeKind::None;
}

// Gathers everything the Bullet shape depends on, with the scale already multiplied in.
// SyncCollider compares a fresh key with the stored one, so a field left out of the key could
// change without the shape being remade.
ShapeKey KeyOf(const Collider& c, ShapeKind kind, const Pose& p) {
    ShapeKey k;
    k.kind = kind;
    switch (kind) {
        case ShapeKind::Box:
            // Bullet takes half extents, and they must not be negative under a mirroring scale:
            // size (2, 1, 1) at scale (-1, 2, 1) gives (1, 1, 0.5).
            k.a = glm::abs(static_cast<const BoxCollider&>(c).size * p.scale) * 0.5f;
            break;
        case ShapeKind::Sphere:
            // A sphere has a single radius, so an uneven scale has to be reduced to one factor.
            k.a.x = std::abs(static_cast<const SphereCollider&>(c).radius) * MaxAbs(p.scale);
            break;
        case ShapeKind::Capsule: {
            auto& cap = static_cast<const CapsuleCollider&>(c);
            k.axis = std::clamp(cap.direction, 0, 2);
            glm::vec3 s = glm::abs(p.scale);
            // The two axes across the capsule scale its radius and the axis along it scales its
            // height. With direction 1, radius 0.5, height 2 and scale (2, 3, 1), the radius
            // becomes 0.5 * max(1, 2) = 1 and the height 6.
            k.a.x = std::abs(cap.radius) * std::max(s[(k.axis + 1) % 3], s[(k.axis + 2) % 3]);
            k.a.y = std::abs(cap.height) * s[k.axis];
            break;
        }
        case ShapeKind::Terrain:
            k.terrain = static_cast<const TerrainCollider&>(c).terrain();
            if (k.terrain) {
                // The version stands in for the heights, which would be too many to compare on
                // every sync.
                k.version = k.terrain->version();
                k.a = k.terrain->size();
                k.axis = k.terrain->resolution();
                k.b = k.terrain->attached() ? k.terrain->transform().position() : glm::vec3(0);
            }
            // Returns early because b holds the terrain's world position here, which the scaled
            // centre below would overwrite.
            return k;
        case ShapeKind::None:
        default:
            DEADGAZE_ASSERT(false, "a shape key for a collider of no known shape");
            return k;
    }
    // The sign of the scale is kept, unlike in the sizes, so a mirrored object has its offset on
    // the other side.
    k.b = c.center * p.scale;  // the shape's offset, in scaled local space
    return k;
}

BodySlot* BodyBuild::OwnerOf(const Collider& c) {
    Rigidbody* rb = c.attachedRigidbody();
    return rb ? rb->slot_ : nullptr;
}

// Takes the collider out of whatever object it is part of, using the owner stored in s.body, so it
// has to run before that owner is changed. The other colliders of a shared object lose their entry
// pointers too, as those point into an object that is about to be destroyed.
void BodyBuild::Detach(ColliderSlot& s) {
    if (s.body &&
        std::find(s.body->members.begin(), s.body->members.end(), &s) != s.body->members.end()) {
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
        // Forgets the last written pose, so that SyncBody does not compare the transform with what
        // an earlier Bullet body wrote.
        b.written = false;
        b.dirty = true;
    }
    s.single.reset();
    s.entry = nullptr;
}

// Remakes the slot's shape and key from the given pose. Returns false, with no shape, when a
// terrain has no usable heights. The caller must already have dropped the object that used the old
// shape, since that shape is freed here.
bool BodyBuild::BuildShape(ColliderSlot& s, const Pose& p) {
    ShapeKey k = KeyOf(*s.collider, s.kind, p);
    s.key = k;
    s.shape.reset();
    switch (k.kind) {
        case ShapeKind::Box: {
            auto box = std::make_unique<btBoxShape>(Bt(glm::max(k.a, glm::vec3(1e-4f))));
            // The margin shrinks with the thinnest side, so that it never takes up a small box: a
            // smallest half extent of 0.1 gives about 0.02, while 0.5 would give 0.1 and is capped
            // at 0.04.
            box->setMargin(std::min(0.04f, 0.2f * std::min({k.a.x, k.a.y, k.a.z}) + 1e-5f));
            s.shape = std::move(box);
            break;
        }
        case ShapeKind::Sphere:
            s.shape = std::make_unique<btSphereShape>(std::max(k.a.x, 1e-4f));
            break;
        case ShapeKind::Capsule: {
            // The collider's height includes the round ends and Bullet's does not: radius 1 and
            // height 6 leave a middle part of 4. A height below twice the radius gives 0, which is
            // a sphere.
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
    // Leads from a shape back to its collider slot, also when the shape is one child of a
    // compound.
    s.shape->setUserPointer(&s);
    return true;
}

// Builds the height field from a copy of the heights held in the slot, because Bullet keeps a
// pointer to the samples and does not copy them. The copy therefore has to live as long as the
// shape.
bool BodyBuild::BuildTerrain(ColliderSlot& s) {
    const Terrain* t = s.key.terrain;
    if (!t || t->resolution() < 2 ||
        t->heights().size() < size_t(t->resolution()) * t->resolution())
        return false;
    const int n = t->resolution();
    glm::vec3 size = t->size();
    s.heights.resize(size_t(n) * n);
    float lo = INFINITY, hi = -INFINITY;
    for (size_t k = 0; k < s.heights.size(); ++k) {
        // Heights are stored in world units, which is why the local scaling below leaves y at 1.
        s.heights[k] = t->heights()[k] * size.y;
        lo = std::min(lo, s.heights[k]);
        hi = std::max(hi, s.heights[k]);
    }
    // Bullet centres the field on its origin, height range included.
    s.heightOffset = 0.5f * (lo + hi);
    // Each cell splits along the diagonal from its vertex (i, j) to (i + 1, j + 1), as the
    // navigation mesh and the drawn ground split it.
    auto field = std::make_unique<btHeightfieldTerrainShape>(n, n, s.heights.data(), 1.0f, lo, hi,
                                                             1, PHY_FLOAT, true);
    // n samples span n - 1 cells: 257 samples over a size of 256 give cells of 1.
    field->setLocalScaling(btVector3(size.x / float(n - 1), 1, size.z / float(n - 1)));
    s.shape = std::move(field);
    s.shape->setUserPointer(&s);
    return true;
}

// The world transform of the collider's shape, worked out from the key, so the key must match the
// current shape. A terrain ignores the pose's rotation and scale. Its position is a corner, while
// Bullet's origin is the middle: heights from 2 to 10 lift it by 6, along with half the size in x
// and z.
btTransform BodyBuild::ShapeWorld(const ColliderSlot& s, const Pose& p) const {
    if (s.key.kind == ShapeKind::Terrain) {
        glm::vec3 size = s.key.a;
        return btTransform(btQuaternion::getIdentity(),
                           Bt(s.key.b + glm::vec3(size.x * 0.5f, s.heightOffset, size.z * 0.5f)));
    }
    // The offset in the key is already scaled, so only the rotation is applied to it.
    return btTransform(Bt(p.rotation), Bt(p.position + p.rotation * s.key.b));
}

// A collider counts as moving when it belongs to a body or has once been moved by itself. Terrain
// without a body stays ground even after a move, but a trigger is sorted as a trigger whatever its
// shape.
int BodyBuild::GroupOf(const ColliderSlot& s) const {
    bool moving = s.body || s.moved;
    if (s.collider->isTrigger()) return moving ? kMovingTrigger : kFixedTrigger;
    if (s.kind == ShapeKind::Terrain && !s.body) return kGround;
    return moving ? kMovingSolid : kFixedSolid;
}

// Makes the collider's own object, static without a body and kinematic with one. The shape must
// have been built for the same pose.
void BodyBuild::AddSingle(ColliderSlot& s, const Pose& p) {
    auto e = std::make_unique<Entry>(sim.dynamics);
    e->object = std::make_unique<btCollisionObject>();
    btCollisionObject& o = *e->object;
    o.setCollisionShape(s.shape.get());
    int flags =
        s.body ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
    // Contacts are still found for a trigger, but they push nothing.
    if (s.collider->isTrigger()) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    o.setCollisionFlags(flags);
    // Bullet skips a pair when both of its objects are inactive, so this one never goes to sleep.
    o.setActivationState(DISABLE_DEACTIVATION);
    o.setWorldTransform(ShapeWorld(s, p));
    o.setUserPointer(e.get());
    e->colliders = {&s};
    e->owner = s.body;
    e->gameObject = &s.collider->gameObject();
    e->group = s.group = GroupOf(s);
    filter.Summarize(*e);
    // Adding an object can find its overlapping pairs at once, so the flags, transform, user
    // pointer and group are all set by now.
    sim.dynamics.addCollisionObject(&o, e->group, MaskOf(e->group));
    s.single = std::move(e);
    s.entry = s.single.get();
    s.last = p;
    s.posed = true;
}

void BodyBuild::Resolve(ColliderSlot& s) {
    Detach(s);
    s.dirty = false;
    s.body = OwnerOf(*s.collider);
    filter.Look(s);
    // A trigger on a dynamic body goes on to AddAlone instead: the no-response flag holds for a
    // whole Bullet object, so it could not share one with solid colliders.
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
        // Only colliders on the body's own game object get here. They cannot move relative to the
        // body, and SyncCollider relies on that when it ignores their movement.
        s.body->members.push_back(&s);
        s.body->dirty = true;
        return;
    }
    if (!AddAlone(s)) s.dirty = true;
}

// Returns false only for a pose that is not finite, which the callers answer by staying dirty.
bool BodyBuild::AddAlone(ColliderSlot& s) {
    Pose p = PoseOf(s.collider->transform());
    if (!p.finite()) {
        RefusePose(s.badPose, s.collider->gameObject());
        return false;
    }
    if (BuildShape(s, p)) AddSingle(s, p);
    return true;
}

// Logs once for each run of bad poses. The flag is cleared elsewhere when a finite pose is seen,
// so a sync every frame does not flood the log.
void BodyBuild::RefusePose(bool& logged, const GameObject& o) {
    if (logged) return;
    logged = true;
    sim.Log("physics: ignoring the non-finite position of \"" + o.path() + "\"");
}

std::optional<Pose> BodyBuild::BodyPose(BodySlot& b) {
    Transform& t = b.body->transform();
    // The body's scale is left at 1 because each collider's own scale is already part of its
    // shape.
    Pose bp{t.position(), t.rotation(), glm::vec3(1)};
    if (bp.finite()) return bp;
    RefusePose(b.badPose, b.body->gameObject());
    // RebuildBody has cleared the flag by now, so setting it here is what brings about another
    // try.
    b.dirty = true;
    return std::nullopt;
}

// Builds every listed shape and places it relative to the body. With the body at (10, 0, 0),
// turned 90 degrees about y, a collider at (10, 0, -1) becomes a child at (1, 0, 0). The entry has
// no collision object yet; the caller adds a rigid body or a kinematic one. It may come back with
// no colliders at all.
std::unique_ptr<Entry> BodyBuild::BuildCompound(const std::vector<ColliderSlot*>& list,
                                                const Pose& bp, bool dynamic) {
    auto e = std::make_unique<Entry>(sim.dynamics);
    e->compound = std::make_unique<btCompoundShape>(true, int(list.size()));
    glm::quat inv = glm::inverse(bp.rotation);
    for (ColliderSlot* s : list) {
        Pose p = PoseOf(s->collider->transform());
        // A collider with a bad pose is put at the body's own place, so one of them does not stop
        // the whole body from being built.
        if (!p.finite()) p = bp;
        // A collider without a shape is left out of both the compound and e->colliders. The two
        // lists must keep the same order, as ChildIndex uses a position in one as an index into
        // the other.
        if (!BuildShape(*s, p)) continue;
        btTransform world = ShapeWorld(*s, p);
        glm::vec3 rel = inv * (Glm(world.getOrigin()) - bp.position);
        glm::quat relRot = inv * Glm(world.getRotation());
        e->compound->addChildShape(btTransform(Bt(relRot), Bt(rel)), s->shape.get());
        s->entry = e.get();
        s->last = p;
        s->posed = true;
        s->group = dynamic ? int(kDynamicSolid) : GroupOf(*s);
        e->colliders.push_back(s);
    }
    return e;
}

// Makes a body's Bullet objects anew. The dirty flag is cleared first, so that a failure further
// down can set it again. The old objects go before BuildCompound replaces the shapes they point
// to.
void BodyBuild::RebuildBody(BodySlot& b) {
    b.dirty = false;
    // The new Bullet body starts at rest, so the velocities are carried over to it.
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
    std::optional<Pose> pose = BodyPose(b);
    if (!pose) return;
    const Pose& bp = *pose;
    b.badPose = false;

    std::unique_ptr<Entry> e = BuildCompound(b.solids, bp, true);
    btCollisionShape* shape = e->compound.get();
    if (e->colliders.empty()) {
        // Only triggers: the body still falls and carries them, touching nothing itself.
        e->placeholder = std::make_unique<btSphereShape>(0.05f);
        shape = e->placeholder.get();
    }
    // Bullet treats a mass of 0 as a static body, so the mass is kept just above it.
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
    filter.Summarize(*e);
    btRigidBody* raw = body.get();
    e->object = std::move(body);
    // The placeholder shape gets an empty mask, so it collides with nothing.
    sim.dynamics.addRigidBody(raw, kDynamicSolid, e->colliders.empty() ? 0 : MaskOf(kDynamicSolid));
    b.entry = std::move(e);
    // Has to follow addRigidBody, which gives the body the world's gravity, and the setting of
    // b.entry, without which it would return early.
    ApplyBodyProperties(b);
}

// Makes the one object that a kinematic body's members share. A single member needs no compound
// and gets an object of its own, which SyncCollider then moves by itself.
void BodyBuild::BuildTogether(BodySlot& b) {
    if (b.members.size() == 1) {
        if (!AddAlone(*b.members[0])) b.dirty = true;
        return;
    }
    if (b.members.empty()) return;
    std::optional<Pose> pose = BodyPose(b);
    if (!pose) return;
    const Pose& bp = *pose;
    std::unique_ptr<Entry> e = BuildCompound(b.members, bp, false);
    if (e->colliders.empty()) return;
    int group = 0, mask = 0;
    bool solid = false;
    for (ColliderSlot* s : e->colliders) {
        // The shared object has to be found by whatever any of its colliders may meet, so groups
        // and masks are joined. A solid and a trigger together carry both groups.
        group |= s->group;
        mask |= MaskOf(s->group);
        solid = solid || !s->collider->isTrigger();
    }
    e->object = std::make_unique<btCollisionObject>();
    btCollisionObject& o = *e->object;
    o.setCollisionShape(e->compound.get());
    int flags = btCollisionObject::CF_KINEMATIC_OBJECT;
    // One solid collider is enough to keep the contact response on for the whole object; mixed
    // records that it also holds triggers.
    if (!solid) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    o.setCollisionFlags(flags);
    o.setActivationState(DISABLE_DEACTIVATION);
    o.setWorldTransform(btTransform(Bt(bp.rotation), Bt(bp.position)));
    o.setUserPointer(e.get());
    e->owner = &b;
    e->gameObject = &b.body->gameObject();
    e->group = group;
    filter.Summarize(*e);
    e->mixed = solid && e->trigger;
    sim.dynamics.addCollisionObject(&o, group, mask);
    b.together = std::move(e);
    b.togetherPose = bp;
}

// Copies the script's settings to the Bullet body. Drag and gravity are remembered even when there
// is no dynamic body, so that SyncBody does not see the same change again on each call.
void BodyBuild::ApplyBodyProperties(BodySlot& b) {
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
        // Bullet caches the inertia in world space, which setMassProps alone does not refresh.
        body->updateInertiaTensor();
    }
    // Bullet's damping is the share of velocity lost in a second: 0.5 halves it, and a drag of 3
    // acts as 1 and stops the body.
    body->setDamping(std::clamp(rb.drag, 0.0f, 1.0f), std::clamp(rb.angularDrag, 0.0f, 1.0f));
    if (rb.useGravity) {
        body->setFlags(body->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        body->setGravity(sim.dynamics.getGravity());
    } else {
        // With this flag Bullet does not hand the body the world's gravity again when that is set.
        body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body->setGravity(btVector3(0, 0, 0));
    }
    body->activate(true);
}

}  // namespace engine
