// Keeping the Bullet objects where the scene's objects are: moved, reshaped or re-layered
// colliders, bodies moved or pushed by script, and the dynamic bodies' results after a step.
#include <algorithm>
#include <cmath>

#include "engine/core/Assert.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/internal/BodyBuild.h"

namespace engine {

// Brings one collider's object in line with its layer, pose and shape fields. A collider without
// an entry has nothing to update. What happens on a change depends on the object it is part of: a
// shared or dynamic one is only marked for rebuilding, its own is changed at once.
void BodyBuild::SyncCollider(ColliderSlot& s) {
    if (!s.entry) return;
    if (std::clamp(s.collider->gameObject().layer(), 0, 31) != s.layer) {
        filter.Look(s);
        filter.Resummarize(*s.entry);
        filter.refilter = true;
    }
    Pose p = PoseOf(s.collider->transform());
    bool moved = !s.posed || !(p == s.last);
    if (moved && !p.finite()) {
        // The last good pose is kept, so the object stays where it was until the position is
        // finite again.
        RefusePose(s.badPose, s.collider->gameObject());
        return;
    }
    s.badPose = false;
    // A shape field, the scale or a terrain's heights may have changed.
    bool reshaped = !(KeyOf(*s.collider, s.kind, p) == s.key);
    // Has to be tested before the next case, which takes any entry other than the collider's own
    // for a dynamic body's compound.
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
    // Read before Reshape, because AddSingle sets posed. A first placement must not count as a
    // move.
    bool wasPosed = s.posed;
    s.last = p;
    if (reshaped) {
        Reshape(s, p);
    } else {
        s.entry->object->setWorldTransform(ShapeWorld(s, p));
        // Without this, queries made before the next step would use the old bounds.
        sim.dynamics.updateSingleAabb(s.entry->object.get());
    }
    // Reshape may have left no entry, hence the last test. The moved flag is never cleared here,
    // so this regrouping happens once, and objects made later get the moving group from GroupOf.
    if (moved && wasPosed && !s.moved && !s.body && s.entry) {
        // It moved: from now on it is a moving collider, not fixed geometry.
        s.moved = s.collider->moved_ = true;
        Regroup(s);
    }
}

// Tells a collider carried along by its body from one moved within it, by comparing its place in
// the scene with its child's place in the compound. A distance under 0.001 (1e-6 squared) counts
// as the same, which absorbs rounding. The key must be current, so the caller checks for a change
// of shape first.
bool BodyBuild::SamePlaceInBody(const ColliderSlot& s, const Pose& p) const {
    if (!s.body || !s.body->entry) return true;
    const btTransform& bodyWorld = s.body->entry->object->getWorldTransform();
    btTransform expected = ShapeWorld(s, p);
    btTransform now = bodyWorld * s.entry->compound->getChildTransform(ChildIndex(s));
    return (expected.getOrigin() - now.getOrigin()).length2() < 1e-6f;
}

// Valid only while s.entry is a compound that holds this collider, since BuildCompound adds
// children and colliders in step.
int BodyBuild::ChildIndex(const ColliderSlot& s) const {
    auto& list = s.entry->colliders;
    return int(std::find(list.begin(), list.end(), &s) - list.begin());
}

// The old object goes before BuildShape frees its shape, and the entry is cleared so that a failed
// build leaves no dangling pointer.
void BodyBuild::Reshape(ColliderSlot& s, const Pose& p) {
    s.single.reset();
    s.entry = nullptr;
    if (BuildShape(s, p)) AddSingle(s, p);
}

// Bullet stores group and mask in the broadphase when an object is added, so a change takes effect
// only by removing the object and adding it again.
void BodyBuild::Regroup(ColliderSlot& s) {
    btCollisionObject* o = s.entry->object.get();
    sim.dynamics.removeCollisionObject(o);
    s.entry->group = s.group = GroupOf(s);
    filter.Summarize(*s.entry);
    sim.dynamics.addCollisionObject(o, s.entry->group, MaskOf(s.entry->group));
}

// Carries the script's side of a body over to Bullet: first the pose of a kinematic body's shared
// object, then the settings, then a dynamic body's jump, velocities and pushes.
void BodyBuild::SyncBody(BodySlot& b) {
    Rigidbody& rb = *b.body;
    if (b.together) {
        Transform& t = rb.transform();
        Pose bp{t.position(), t.rotation(), glm::vec3(1)};
        if (!(bp == b.togetherPose)) {
            if (bp.finite()) {
                b.togetherPose = bp;
                b.together->object->setWorldTransform(
                    btTransform(Bt(bp.rotation), Bt(bp.position)));
                sim.dynamics.updateSingleAabb(b.together->object.get());
            } else {
                RefusePose(b.badPose, rb.gameObject());
            }
        }
    }
    if (rb.drag != b.drag || rb.angularDrag != b.angularDrag || rb.useGravity != b.gravity ||
        std::max(rb.mass, 1e-4f) != b.mass)
        ApplyBodyProperties(b);
    // Without a dynamic body, pushes and velocities are dropped, so they do not pile up and all
    // act at once if the body becomes dynamic later.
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
    // WriteBack remembers the pose it wrote, so any difference means that something else moved the
    // transform. Before the first write there is nothing to compare with.
    if (b.written && (pos != b.writtenPosition || rot != b.writtenRotation)) {
        if (Finite(pos) && Finite(rot)) {
            // Moved by a script: the body jumps there.
            body->setWorldTransform(btTransform(Bt(rot), Bt(pos)));
            // Bullet keeps a second transform for interpolation, which would otherwise still be at
            // the old place.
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
    // Pushes come after the velocities set by script and add to them: a velocity set to 5 with a
    // velocity change of 2 ends at 7. The other way round the push would be lost.
    for (const Rigidbody::Push& push : rb.pending_) Apply(*body, b.mass, push);
    if (!rb.pending_.empty()) body->activate(true);
    rb.pending_.clear();
    // Includes the impulses just applied, but not the forces, which Bullet turns into velocity
    // only during the step.
    b.stepVelocity = Glm(body->getLinearVelocity());
}

// Turns one push into a Bullet force or impulse. Bullet divides by mass or inertia, so the two
// modes that should not depend on them multiply by them first.
void BodyBuild::Apply(btRigidBody& body, float mass, const Rigidbody::Push& p) {
    btVector3 v = Bt(p.amount);
    if (p.torque) {
        // This is the inverse tensor, so inverse() below gives the inertia itself. A tensor that
        // is nearly singular cannot be inverted, and those pushes are skipped.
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
    // Bullet wants the point relative to the centre of mass. A zero offset pushes without turning
    // the body.
    btVector3 rel = p.atPoint ? Bt(p.at) - body.getCenterOfMassPosition() : btVector3(0, 0, 0);
    switch (p.mode) {
        case ForceMode::Force:
            body.applyForce(v, rel);
            break;
        case ForceMode::Acceleration:
            // With mass 4 and amount 3 the force is 12, which accelerates the body by 3.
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

// Copies the results of a step from the dynamic bodies to their transforms. Kinematic bodies have
// no b->entry and are skipped, as there the transform leads.
void BodyBuild::WriteBack() {
    for (auto& b : sim.bodies) {
        if (!b->entry) continue;
        auto* body = static_cast<btRigidBody*>(b->entry->object.get());
        const btTransform& tr = body->getWorldTransform();
        Transform& t = b->body->transform();
        t.SetPosition(Glm(tr.getOrigin()));
        t.SetRotation(Glm(tr.getRotation()));
        // Read back from the transform instead of taken from Bullet, so that rounding in the
        // setters is not mistaken by SyncBody for a move by script.
        b->writtenPosition = t.position();
        b->writtenRotation = t.rotation();
        b->written = true;
        b->body->velocity_ = Glm(body->getLinearVelocity());
        b->body->angularVelocity_ = Glm(body->getAngularVelocity());
    }
}

}  // namespace engine
