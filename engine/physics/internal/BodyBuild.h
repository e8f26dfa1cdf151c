// Inside the physics scene only: making the Bullet shapes and objects of colliders and
// bodies, and keeping them where their objects are (BodySync.cpp).
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "engine/physics/Rigidbody.h"
#include "engine/physics/internal/PairFilter.h"
#include "engine/physics/internal/Records.h"

namespace engine {

ShapeKind KindOf(const Collider& c);
ShapeKey KeyOf(const Collider& c, ShapeKind kind, const Pose& p);

struct BodyBuild {
    BodyBuild(Simulation& sim, PairFilter& filter) : sim(sim), filter(filter) {}
    BodyBuild(const BodyBuild&) = delete;
    BodyBuild& operator=(const BodyBuild&) = delete;

    // --- building (BodyBuild.cpp) ---
    // Takes the collider out of the Bullet object it is in; a body's shared object or
    // compound holding it is made again before the next step or query.
    void Detach(ColliderSlot& s);
    // Finds the collider's body and puts it in the scene on its own or in its body.
    void Resolve(ColliderSlot& s);
    // Makes a body's Bullet objects again: a dynamic body's compound of solids, or a
    // kinematic body's shared object.
    void RebuildBody(BodySlot& b);
    void ApplyBodyProperties(BodySlot& b);
    // Where the shape sits in the world for a collider of this pose.
    btTransform ShapeWorld(const ColliderSlot& s, const Pose& p) const;
    void RefusePose(bool& logged, const GameObject& o);

    // --- keeping up (BodySync.cpp) ---
    // A collider's object moved, was reshaped or changed layer.
    void SyncCollider(ColliderSlot& s);
    // A body's script-set pose, velocities, pushes and properties.
    void SyncBody(BodySlot& b);
    // The dynamic bodies' poses and velocities after a step, into their objects.
    void WriteBack();

    Simulation& sim;
    PairFilter& filter;

  private:
    static BodySlot* OwnerOf(const Collider& c);
    bool BuildShape(ColliderSlot& s, const Pose& p);
    bool BuildTerrain(ColliderSlot& s);
    int GroupOf(const ColliderSlot& s) const;
    void AddSingle(ColliderSlot& s, const Pose& p);
    // Builds the collider's shape at its object's pose and puts it in the scene on its own;
    // false (logged once) when that pose is not finite.
    bool AddAlone(ColliderSlot& s);
    void BuildTogether(BodySlot& b);
    // The body's pose (unscaled), or nothing (logged once) when it is not finite.
    std::optional<Pose> BodyPose(BodySlot& b);
    // One compound of `list`'s shapes placed relative to the body's pose `bp`; a collider
    // whose shape cannot be built is left out. `dynamic`: the group of a dynamic body's solid.
    std::unique_ptr<Entry> BuildCompound(const std::vector<ColliderSlot*>& list, const Pose& bp,
                                         bool dynamic);
    bool SamePlaceInBody(const ColliderSlot& s, const Pose& p) const;
    int ChildIndex(const ColliderSlot& s) const;
    void Reshape(ColliderSlot& s, const Pose& p);
    void Regroup(ColliderSlot& s);
    static void Apply(btRigidBody& body, float mass, const Rigidbody::Push& p);
};

}  // namespace engine
