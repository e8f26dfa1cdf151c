// The physics of one world on Bullet: steps the bodies at the fixed step, reports trigger
// and collision contacts to the behaviours, and answers ray, sphere and capsule-sweep queries.
// Reached with world.Service<PhysicsScene>().
//
// Contacts are delivered after each step to the behaviours on the collider's object and on
// its rigid body's object: OnTriggerEnter, OnTriggerStay (every step while they overlap),
// OnTriggerExit, and OnCollisionEnter for two solid colliders that start touching.
// A collider that is disabled or whose object is deactivated leaves the scene at once; the
// colliders it was overlapping get OnTriggerExit with it at the next step. A destroyed
// collider ends its contacts silently (there is nothing left to pass to an exit).
// Only pairs that can respond or report are tested. Colliders without a rigid body that
// have not moved since their first step are fixed geometry and never meet each other (a large
// trigger zone over many walls costs nothing). Solids that move without a dynamic body (kinematic
// bodies, colliders moved by script) meet triggers and dynamic bodies only. The terrain meets
// dynamic bodies only: triggers and kinematic colliders sliding over it never report it.
// OnCollisionEnter therefore always involves a dynamic body. A trigger pair is only looked for
// where a behaviour on one side overrides a trigger call (or a side's layer reports anyway), and
// layers the matrix keeps apart never meet.
//
// Scene settings: "queriesHitTriggers" (bool, default true: rays and sphere overlaps see
// triggers), "gravity" ([x, y, z], default [0, -9.81, 0]), "ignoreLayerCollisions" (a list of
// layer pairs that never meet, [["Zombies", "Zombies"], [8, 9]]) and "reportTriggerLayers" (a
// list of layers whose triggers report even where no behaviour listens).
#pragma once

#include <cstdint>
#include <glm/vec3.hpp>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/World.h"

namespace engine {

class Collider;
class Rigidbody;
enum class ForceMode;
struct Collision;

// Every layer but 2, the layer that rays ignore.
inline constexpr uint32_t kDefaultRaycastLayers = ~(1u << 2);
inline constexpr uint32_t kAllLayers = ~0u;

struct RaycastHit {
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr;    // the collider's rigid body, if any
    GameObject* gameObject = nullptr;  // the rigid body's object, or else the collider's
    Transform* transform = nullptr;    // of gameObject
    glm::vec3 point{0};
    glm::vec3 normal{0};
    float distance = 0;
};

class PhysicsScene : public Subsystem {
  public:
    explicit PhysicsScene(World& world);
    ~PhysicsScene() override;

    // Rays and sphere overlaps see trigger colliders (the scene's "queriesHitTriggers").
    bool queriesHitTriggers = true;
    glm::vec3 gravity() const { return gravity_; }
    void SetGravity(glm::vec3 g);

    // The nearest collider on the ray from `origin` along `direction` (any length but 0)
    // within `maxDistance`, on a layer of `layerMask`. Rays longer than 100000 units stop
    // there.
    std::optional<RaycastHit> Raycast(glm::vec3 origin, glm::vec3 direction,
                                      float maxDistance = std::numeric_limits<float>::infinity(),
                                      uint32_t layerMask = kDefaultRaycastLayers);
    // Every collider on a layer of `layerMask` whose shape reaches into the sphere, into `out`
    // (emptied first; a caller that keeps its vector reuses its room, so a query allocates
    // nothing once the vector has grown to the crowd it meets).
    void OverlapSphere(glm::vec3 centre, float radius, std::vector<Collider*>& out,
                       uint32_t layerMask = kAllLayers);
    // The first solid collider on a layer of `layerMask` that a capsule meets when swept from
    // where it stands along `direction` (any length but 0) for up to `maxDistance`: the capsule
    // of `radius` round the segment `point1`..`point2` (the same two points make a sphere).
    // Triggers are never hit (a sweep moves a solid), nor the colliders of `ignore`: those on
    // that object and those whose rigid body is on it (the mover's own). The hit's distance is
    // how far the capsule travels before it touches, its point where they touch and its normal
    // the surface's, facing the capsule. A shape the capsule already reaches into at the start
    // is no hit when the sweep leads away from it or along it (so a mover pressed against a wall
    // can leave or slide), and a hit at distance 0 otherwise.
    std::optional<RaycastHit> CapsuleCast(
        glm::vec3 point1, glm::vec3 point2, float radius, glm::vec3 direction,
        float maxDistance = std::numeric_limits<float>::infinity(),
        uint32_t layerMask = kDefaultRaycastLayers, const GameObject* ignore = nullptr);
    // How far the capsule (as in CapsuleCast) gets when it tries to move by `motion`: it goes
    // until it would touch a solid, keeps `skin` short of it, then the rest of the motion slides
    // along the surface met (the part into the surface is dropped), up to `maxSlides` sweeps.
    // The capsule does not move itself; the caller moves its object by the result.
    glm::vec3 SlideCapsule(glm::vec3 point1, glm::vec3 point2, float radius, glm::vec3 motion,
                           uint32_t layerMask = kDefaultRaycastLayers,
                           const GameObject* ignore = nullptr, int maxSlides = 4,
                           float skin = 0.01f);
    // Between BeginQueryBatch and EndQueryBatch the queries skip taking in the scene's changes
    // (which costs a look at every collider): colliders moved inside the batch are seen where
    // they stood at its start. For many queries in a row, as when a crowd sweeps its moves.
    void BeginQueryBatch();
    void EndQueryBatch() { batch_ = false; }
    // Stops (or lets again) the two colliders collide and trigger each other, for good.
    void IgnoreCollision(Collider& a, Collider& b, bool ignore = true);
    bool IsIgnoringCollision(const Collider& a, const Collider& b) const;

    // The layer matrix: colliders on two layers that do not meet neither collide nor trigger
    // each other (rays and overlaps still see them). Every pair of layers meets at first.
    void IgnoreLayerCollision(int a, int b, bool ignore = true);
    bool GetIgnoreLayerCollision(int a, int b) const;
    // A trigger contact is only looked for where someone hears it: a behaviour that overrides
    // a trigger call on either collider's object or its rigid body's object, or a layer of
    // either side set to report its triggers anyway.
    void SetLayerReportsTriggers(int layer, bool report = true);
    bool LayerReportsTriggers(int layer) const;

    // How many collider pairs touched or overlapped after the last step.
    size_t touchingPairs() const;

    // Takes the scene's changes in now (moved objects, new colliders), as each step does.
    void SyncTransforms();

    int order() const override { return 0; }
    void FixedStep(float dt) override;
    void SceneLoading(const nlohmann::json& settings) override;

    // Makes room for `count` more colliders in the scene at once, so that switching them on
    // later (a zombie's strike volumes) allocates no record.
    void ReserveColliders(size_t count);

    // Used by the components.
    void Add(Collider& c);
    void Remove(Collider& c);
    void Add(Rigidbody& b);
    void Remove(Rigidbody& b);
    void ShapeChanged(Collider& c);
    void TriggerChanged(Collider& c);
    void ApplyExplosion(Rigidbody& b, float force, glm::vec3 centre, float radius,
                        float upwardsModifier, ForceMode mode);

    struct Impl;

  private:
    void ReadSettings(const nlohmann::json& settings);
    // CapsuleCast on the scene as last taken in (no sync).
    std::optional<RaycastHit> Sweep(glm::vec3 point1, glm::vec3 point2, float radius,
                                    glm::vec3 direction, float maxDistance, uint32_t layerMask,
                                    const GameObject* ignore);
    std::unique_ptr<Impl> impl_;
    glm::vec3 gravity_{0, -9.81f, 0};
    bool batch_ = false;
};

// Registers the collider and rigid body types under their class names.
void RegisterPhysicsTypes(TypeRegistry& types);

}  // namespace engine
