/*
 * Takes velocity and force requests for a body and holds them on it for the physics scene, a
 * friend class, to read. Every vector goes through Finite first, so a NaN or an infinity is logged
 * and dropped before it can spoil the stored state. Forces and torques queue up in pending_, while
 * the velocity setters overwrite one value and raise a flag. An explosion is not queued here but
 * handed straight to the scene.
 */
#include "engine/physics/Rigidbody.h"

#include <cmath>

#include "engine/core/Registry.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsScene.h"

namespace engine {

void Rigidbody::Describe(Type<Rigidbody>& t) {
    t.field("mass", &Rigidbody::mass);
    t.field("useGravity", &Rigidbody::useGravity);
    t.field("isKinematic", &Rigidbody::isKinematic);
    t.field("drag", &Rigidbody::drag);
    t.field("angularDrag", &Rigidbody::angularDrag);
}

void Rigidbody::OnEnable() {
    world().Service<PhysicsScene>().Add(*this);
}

void Rigidbody::OnDisable() {
    // With no physics scene in the world there is nothing to leave, so a null here is normal.
    if (auto* scene = world().FindService<PhysicsScene>()) scene->Remove(*this);
}

bool Rigidbody::Finite(glm::vec3 v, const char* what) const {
    if (std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) return true;
    Log(std::string("physics: refused a non-finite ") + what + " on \"" + gameObject().path() +
        "\"");
    return false;
}

void Rigidbody::SetVelocity(glm::vec3 v) {
    if (!Finite(v, "velocity")) return;
    velocity_ = v;
    // Zero is a valid request too, so a flag records the call, not the value.
    velocitySet_ = true;
}

void Rigidbody::SetAngularVelocity(glm::vec3 w) {
    if (!Finite(w, "angular velocity")) return;
    angularVelocity_ = w;
    angularVelocitySet_ = true;
}

void Rigidbody::AddForce(glm::vec3 force, ForceMode mode) {
    if (Finite(force, "force")) pending_.push_back({force, {}, mode, false, false});
}

void Rigidbody::AddForceAtPosition(glm::vec3 force, glm::vec3 position, ForceMode mode) {
    if (Finite(force, "force") && Finite(position, "force position"))
        pending_.push_back({force, position, mode, true, false});
}

void Rigidbody::AddTorque(glm::vec3 torque, ForceMode mode) {
    if (Finite(torque, "torque")) pending_.push_back({torque, {}, mode, false, true});
}

void Rigidbody::AddExplosionForce(float force, glm::vec3 centre, float radius,
                                  float upwardsModifier, ForceMode mode) {
    // The three scalars share one vec3 only to pass through the same check.
    if (!Finite(glm::vec3(force, radius, upwardsModifier), "explosion force") ||
        !Finite(centre, "explosion centre"))
        return;
    world().Service<PhysicsScene>().ApplyExplosion(*this, force, centre, radius, upwardsModifier,
                                                   mode);
}

}  // namespace engine
