// The shapes that take part in physics: solid colliders that bodies rest on and bounce off,
// and triggers that only report who is inside them. A collider belongs to the nearest
// Rigidbody up its hierarchy; without one it is part of the scene's fixed geometry and
// follows its transform. Disabling the component takes it out of the physics scene.
#pragma once

#include <cstdint>
#include <glm/vec3.hpp>
#include <string>
#include <vector>

#include "engine/core/Component.h"

namespace engine {

template <class T>
class Type;
class Rigidbody;
class GameObject;
class Transform;
struct ColliderSlot;  // the physics scene's record of a collider

// An axis-aligned box in world space.
struct Bounds {
    glm::vec3 center{0};
    glm::vec3 extents{0};  // half the size
    glm::vec3 min() const { return center - extents; }
    glm::vec3 max() const { return center + extents; }
    glm::vec3 size() const { return extents * 2.0f; }
    bool Contains(glm::vec3 p) const;
    bool Intersects(const Bounds& other) const;
};

class Collider : public Component {
  public:
    glm::vec3 center{0};  // of the shape, in the object's local space

    static void Describe(Type<Collider>& t);

    bool isTrigger() const { return isTrigger_; }
    // A trigger reports overlaps and blocks nothing; a solid collider collides.
    void SetTrigger(bool trigger);

    // The nearest Rigidbody up the hierarchy (this object included); null when none.
    Rigidbody* attachedRigidbody() const;
    // The object a hit or a collision names: the rigid body's object, or else this one's.
    GameObject& ownerObject() const;
    // The world-space box around the shape.
    Bounds bounds() const;
    // The shape's box in the object's local space (before scale).
    virtual Bounds localBounds() const = 0;
    // "Name (BoxCollider)", as log lines print a collider.
    std::string ToString() const;

    void OnEnable() override;
    void OnDisable() override;

  protected:
    // Shape fields changed in code; the next physics step rebuilds the shape (the physics
    // scene also notices changed values by itself).
    void ShapeChanged();

  private:
    friend class PhysicsScene;
    friend struct BodyBuild;
    friend struct Contacts;
    bool isTrigger_ = false;
    ColliderSlot* slot_ = nullptr;
    uint32_t physicsId_ = 0;  // given on first entry; pair exclusions outlive deactivation
    bool moved_ = false;      // has moved since it first entered: no longer fixed geometry
};

// What a solid collider reports when it starts touching another: the other side, where
// they touch and how fast they met.
struct ContactPoint {
    glm::vec3 point{0};
    glm::vec3 normal{0};   // pointing from the other collider towards this one
    float separation = 0;  // negative when the shapes overlap
};

struct Collision {
    Collider* collider = nullptr;      // the other collider
    Rigidbody* rigidbody = nullptr;    // its rigid body, if any
    GameObject* gameObject = nullptr;  // its rigid body's object, or else its own object
    std::vector<ContactPoint> contacts;
    glm::vec3 relativeVelocity{0};  // of the other body relative to this one
    Transform& transform() const;
};

}  // namespace engine
