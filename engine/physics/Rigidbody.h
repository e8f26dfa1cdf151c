// A body that moves under physics. A dynamic body is driven by the simulation and writes
// its object's transform; a kinematic one follows its transform and pushes dynamic bodies
// aside. `isKinematic`, `mass` and `useGravity` may change at run time; the next physics
// step applies them. Forces are gathered and applied at the next step.
#pragma once

#include <glm/vec3.hpp>
#include <vector>

#include "engine/core/Component.h"

namespace engine {

template <class T>
class Type;
struct BodySlot;  // the physics scene's record of a body

enum class ForceMode {
    Force,           // newtons, over the next step
    Acceleration,    // like Force, ignoring mass
    Impulse,         // newton-seconds, at once
    VelocityChange,  // like Impulse, ignoring mass
};

class Rigidbody : public Component {
  public:
    float mass = 1;
    bool useGravity = true;
    bool isKinematic = false;
    float drag = 0;  // linear damping, 0..1 per second
    float angularDrag = 0.05f;

    static void Describe(Type<Rigidbody>& t);

    glm::vec3 velocity() const { return velocity_; }
    void SetVelocity(glm::vec3 v);
    glm::vec3 angularVelocity() const { return angularVelocity_; }  // radians per second
    void SetAngularVelocity(glm::vec3 w);

    void AddForce(glm::vec3 force, ForceMode mode = ForceMode::Force);
    void AddForceAtPosition(glm::vec3 force, glm::vec3 position, ForceMode mode = ForceMode::Force);
    void AddTorque(glm::vec3 torque, ForceMode mode = ForceMode::Force);
    // A push away from `centre`: falls off linearly from full strength at the centre to
    // zero at `radius` (no falloff when radius is 0), applied at the point of the body's
    // colliders nearest the centre, along the line from the centre shifted down by
    // `upwardsModifier`. Nothing happens when every collider lies beyond the radius.
    void AddExplosionForce(float force, glm::vec3 centre, float radius, float upwardsModifier = 0,
                           ForceMode mode = ForceMode::Force);

    void OnEnable() override;
    void OnDisable() override;

  private:
    friend class PhysicsScene;
    friend struct BodyBuild;
    struct Push {
        glm::vec3 amount;
        glm::vec3 at;
        ForceMode mode;
        bool atPoint;
        bool torque;
    };
    bool Finite(glm::vec3 v, const char* what) const;
    std::vector<Push> pending_;
    glm::vec3 velocity_{0}, angularVelocity_{0};
    bool velocitySet_ = false, angularVelocitySet_ = false;
    BodySlot* slot_ = nullptr;
};

}  // namespace engine
