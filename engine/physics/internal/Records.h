// Inside the physics scene only (it names Bullet): the scene's records of colliders and
// bodies, the Bullet objects they own, and the Bullet world they live in. The pair filter,
// the body building and the contacts all work on these.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Transform.h"

namespace engine {

class Collider;
class GameObject;
class Rigidbody;
class Terrain;
class World;

inline btVector3 Bt(glm::vec3 v) {
    return {v.x, v.y, v.z};
}
inline glm::vec3 Glm(const btVector3& v) {
    return {float(v.x()), float(v.y()), float(v.z())};
}
inline btQuaternion Bt(glm::quat q) {
    return {q.x, q.y, q.z, q.w};
}
inline glm::quat Glm(const btQuaternion& q) {
    return glm::quat(float(q.w()), float(q.x()), float(q.y()), float(q.z()));
}
inline bool Finite(glm::vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
inline bool Finite(glm::quat q) {
    return Finite(glm::vec3(q.x, q.y, q.z)) && std::isfinite(q.w);
}
inline float MaxAbs(glm::vec3 v) {
    return std::max({std::abs(v.x), std::abs(v.y), std::abs(v.z)});
}
inline uint64_t PairKey(uint32_t a, uint32_t b) {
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
inline Pose PoseOf(const Transform& t) {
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

inline Entry* EntryOf(const btCollisionObject* o) {
    return o ? static_cast<Entry*>(o->getUserPointer()) : nullptr;
}

// Bullet would refresh the box of every object at every step, fixed geometry included (which
// also keeps it out of the broadphase's fixed tree). The scene moves the boxes of the colliders
// it moves itself, so only the awake dynamic bodies are left to refresh.
struct StepWorld : btDiscreteDynamicsWorld {
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
    void updateAabbs() override;
    // A trigger that shares its Bullet object with solids touches like them but must push
    // nothing: the solver passes over its contacts.
    void solveConstraints(btContactSolverInfo& info) override;
};

// Bullet's world and the scene's records, which every part of the scene works on.
struct Simulation {
    explicit Simulation(World& w);
    void Log(const std::string& line);

    World& world;
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    StepWorld dynamics{&dispatcher, &broadphase, &solver, &config};
    // Declared last, so their Bullet objects leave the world before it goes.
    std::vector<std::unique_ptr<BodySlot>> bodies;
    std::vector<std::unique_ptr<ColliderSlot>> colliders;
    // Records of removed colliders, emptied, for the next collider switched on: strike
    // volumes come and go every few seconds.
    std::vector<std::unique_ptr<ColliderSlot>> spareColliders;
};

}  // namespace engine
