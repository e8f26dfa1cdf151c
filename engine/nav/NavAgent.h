// A walker on the navigation mesh. Give it a destination and it plans a path there and walks
// it at its speed, speeding up and braking at its acceleration and turning at its angular
// speed, with its feet on the ground. The navigation system moves every enabled agent in the
// frame's advance; a disabled agent stays where it is and costs nothing.
//
// Setting speed and acceleration is free, and so is SetDestination with a point close to the
// last one: the path's end is slid along the ground, and a new path is planned only once the
// destination has moved more than the system's replanDistance since the last plan.
#pragma once

#include <glm/vec3.hpp>
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Registry.h"

namespace engine {

class NavigationSystem;
struct AgentMotion;

class NavAgent : public Component {
  public:
    NavAgent();
    ~NavAgent() override;
    static void Describe(Type<NavAgent>& t);

    float speed = 3.5f;          // top speed, units per second
    float acceleration = 8.f;    // units per second squared, for speeding up and braking
    float angularSpeed = 120.f;  // degrees per second the body turns towards its heading
    float radius = 0.5f;         // how far it keeps from other agents
    float height = 2.f;
    float stoppingDistance = 0.f;  // it stops this close to the destination
    bool isStopped = false;        // brakes and stands, keeping its path

    // Asks for a path to `target`; a point off the mesh leads to the nearest point on it.
    // A non-finite target is refused with a log line naming the object.
    bool SetDestination(glm::vec3 target);
    void ResetPath();
    // Puts the agent at the mesh point nearest `position` at once, at rest, without a path.
    bool Warp(glm::vec3 position);

    glm::vec3 destination() const;  // the path's end once planned, else the point asked for
    glm::vec3 velocity() const;
    float remainingDistance() const;  // along the path to its end
    bool hasPath() const;
    bool pathPending() const;  // asked for, not planned yet
    bool isOnNavMesh() const;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

  private:
    friend class NavigationSystem;
    std::unique_ptr<AgentMotion> motion_;
    NavigationSystem* system_ = nullptr;
};

// Registers the navigation components with a type registry, so scene files can name them.
void RegisterNavTypes(TypeRegistry& types);

}  // namespace engine
