/*
 * Keeps an agent's wishes and reports its progress, while the planning is left to the navigation
 * system. SetDestination, ResetPath and Warp write into the motion state behind `motion_`, and the
 * getters read the same state back. The agent joins the system on its first enable or warp, stays
 * joined while disabled, and is taken out on destruction. Points that are not finite are turned
 * away before they reach that state.
 */
#include "engine/nav/NavAgent.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/nav/NavigationSystem.h"
#include "engine/nav/internal/AgentMotion.h"

namespace engine {

namespace {

constexpr int kMaxPath = 256;

bool Finite(glm::vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

}  // namespace

NavAgent::NavAgent() : motion_(std::make_unique<AgentMotion>()) {
    motion_->corridor.init(kMaxPath);
}

NavAgent::~NavAgent() {
    if (system_) system_->Remove(*this);
}

void NavAgent::Describe(Type<NavAgent>& t) {
    t.field("speed", &NavAgent::speed);
    t.field("acceleration", &NavAgent::acceleration);
    t.field("angularSpeed", &NavAgent::angularSpeed);
    t.field("radius", &NavAgent::radius, Limit{0, 100});
    t.field("height", &NavAgent::height, Limit{0, 100});
    t.field("stoppingDistance", &NavAgent::stoppingDistance);
    t.field("isStopped", &NavAgent::isStopped);
}

void NavAgent::OnEnable() {
    // Disabling does not remove the agent, so a second enable finds `system_` set and does not add
    // it twice.
    if (!system_) world().Service<NavigationSystem>().Add(*this);
    motion_->live = true;
}

void NavAgent::OnDisable() {
    motion_->live = false;
    motion_->vel = glm::vec3(0.f);
}

void NavAgent::OnDestroy() {
    if (system_) system_->Remove(*this);
}

bool NavAgent::SetDestination(glm::vec3 target) {
    if (!Finite(target)) {
        Log("NavAgent: " + gameObject().path() + ": refused a destination that is not finite");
        return false;
    }
    motion_->request = target;
    motion_->requested = true;
    return true;
}

void NavAgent::ResetPath() {
    AgentMotion& m = *motion_;
    m.requested = false;
    m.hasPath = false;
    m.remaining = 0;
    // A negative meshVersion means the corridor has no place on a mesh yet. Otherwise it shrinks
    // to the polygon underfoot.
    if (m.meshVersion >= 0) m.corridor.reset(m.corridor.getFirstPoly(), &m.pos.x);
}

bool NavAgent::Warp(glm::vec3 position) {
    if (!Finite(position)) {
        Log("NavAgent: " + gameObject().path() + ": refused a warp to a point that is not finite");
        return false;
    }
    if (!system_) world().Service<NavigationSystem>().Add(*this);
    motion_->requested = false;
    motion_->hasPath = false;
    motion_->remaining = 0;
    motion_->vel = glm::vec3(0.f);
    return system_->Place(*this, position, false);
}

glm::vec3 NavAgent::destination() const {
    const AgentMotion& m = *motion_;
    // While a new request waits, the corridor still ends at the old target, so the request is
    // reported instead.
    if (m.hasPath && !m.requested) {
        const float* t = m.corridor.getTarget();
        return {t[0], t[1], t[2]};
    }
    return m.request;
}

glm::vec3 NavAgent::velocity() const {
    return motion_->vel;
}
float NavAgent::remainingDistance() const {
    return motion_->remaining;
}
bool NavAgent::hasPath() const {
    return motion_->hasPath;
}
bool NavAgent::pathPending() const {
    // A request counts as pending while it is noted, queued or being planned.
    return motion_->requested || motion_->queued || (system_ && system_->planning_ == this);
}
bool NavAgent::isOnNavMesh() const {
    // An agent placed on an earlier mesh carries an older version number and counts as off the
    // mesh.
    return system_ && motion_->meshVersion >= 0 && motion_->meshVersion == system_->meshVersion_;
}

void RegisterNavTypes(TypeRegistry& types) {
    types.Add<NavAgent>();
}

}  // namespace engine
