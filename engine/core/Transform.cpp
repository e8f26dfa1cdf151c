/*
 * Computes scene-object poses: rotation helpers that work in degrees, and a hierarchy of
 * transforms that store only local position, rotation and scale. World values are worked out on
 * every call by walking up the parent chain, so no cached matrix can go stale, but the cost grows
 * with depth. World setters go the other way and convert the given value into the parent's space
 * before storing it. SetParent relinks the child lists and can rebuild the local values to hold
 * the world pose.
 */
#include "engine/core/Transform.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/SceneFault.h"
#include "engine/core/World.h"

namespace engine {

namespace {
constexpr float kDeg = 3.14159265358979323846f / 180.f;

float Wrap360(float a) {
    a = std::fmod(a, 360.f);
    if (a < 0) a += 360.f;
    // A tiny negative angle plus 360 can round to exactly 360, which would break the half-open
    // range.
    if (a >= 360.f) a -= 360.f;
    return a;
}
}  // namespace

glm::quat AngleAxis(float degrees, glm::vec3 axis) {
    return glm::angleAxis(degrees * kDeg, glm::normalize(axis));
}

glm::quat Euler(float x, float y, float z) {
    // z first, then x, then y: q = qy * qx * qz.
    return AngleAxis(y, {0, 1, 0}) * AngleAxis(x, {1, 0, 0}) * AngleAxis(z, {0, 0, 1});
}

glm::quat Euler(glm::vec3 d) {
    return Euler(d.x, d.y, d.z);
}

glm::vec3 EulerAngles(const glm::quat& q) {
    const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    auto R = [&](int row, int col) { return m[col][row]; };
    // Rounding can push the matrix entry just past 1, where asin would give NaN.
    const float sx = std::clamp(-R(1, 2), -1.f, 1.f);
    float x = std::asin(sx), y, z;
    if (std::abs(sx) < 0.99999f) {
        y = std::atan2(R(0, 2), R(2, 2));
        z = std::atan2(R(1, 0), R(1, 1));
    } else {  // looking straight up or down: fold the roll into the heading
        y = std::atan2(-R(2, 0), R(0, 0));
        z = 0;
    }
    return {Wrap360(x / kDeg), Wrap360(y / kDeg), Wrap360(z / kDeg)};
}

glm::quat LookRotation(glm::vec3 forward, glm::vec3 up) {
    float len = glm::length(forward);
    // Written as a negated test so that a NaN length also yields the identity.
    if (!(len > 1e-6f)) return glm::quat(1, 0, 0, 0);
    glm::vec3 z = forward / len;
    glm::vec3 x = glm::cross(up, z);
    if (glm::length(x) < 1e-6f) x = glm::cross(glm::vec3(0, 0, 1), z);  // forward along up
    if (glm::length(x) < 1e-6f) x = glm::vec3(1, 0, 0);
    x = glm::normalize(x);
    glm::vec3 y = glm::cross(z, x);
    return glm::normalize(glm::quat_cast(glm::mat3(x, y, z)));
}

float Angle(const glm::quat& a, const glm::quat& b) {
    // q and -q are the same rotation, so the sign of the dot product is dropped; the cap keeps
    // acos in its domain.
    float d = std::min(std::abs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.f);
    return 2.f * std::acos(d) / kDeg;
}

// Result lies in [-180, 180]: from 350 to 10 the raw -340 becomes 20.
float DeltaAngle(float from, float to) {
    float d = std::fmod(to - from, 360.f);
    if (d > 180.f) d -= 360.f;
    if (d < -180.f) d += 360.f;
    return d;
}

glm::quat RotateTowards(const glm::quat& from, const glm::quat& to, float maxDegrees) {
    float angle = Angle(from, to);
    // Also keeps the division below away from zero. With 90 degrees to go and a limit of 30, t is
    // 1/3.
    if (angle <= 1e-4f) return to;
    float t = std::min(1.f, maxDegrees / angle);
    return glm::normalize(glm::slerp(from, to, t));
}

glm::vec3 Transform::position() const {
    return parent_ ? glm::vec3(parent_->localToWorld() * glm::vec4(localPosition_, 1.f))
                   : localPosition_;
}

glm::quat Transform::rotation() const {
    return parent_ ? glm::normalize(parent_->rotation() * localRotation_) : localRotation_;
}

// Multiplies scales axis by axis and ignores rotation, so it is only approximate when a rotated
// child sits under an unevenly scaled parent.
glm::vec3 Transform::lossyScale() const {
    return parent_ ? parent_->lossyScale() * localScale_ : localScale_;
}

void Transform::SetPosition(glm::vec3 p) {
    localPosition_ = parent_ ? glm::vec3(parent_->worldToLocal() * glm::vec4(p, 1.f)) : p;
}

void Transform::SetRotation(glm::quat r) {
    r = glm::normalize(r);
    localRotation_ = parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * r) : r;
}

glm::mat4 Transform::localMatrix() const {
    // Points are scaled first, then rotated, then moved.
    glm::mat4 m = glm::translate(glm::mat4(1.f), localPosition_) * glm::mat4_cast(localRotation_);
    return glm::scale(m, localScale_);
}

glm::mat4 Transform::localToWorld() const {
    return parent_ ? parent_->localToWorld() * localMatrix() : localMatrix();
}

glm::mat4 Transform::worldToLocal() const {
    return glm::inverse(localToWorld());
}

glm::vec3 Transform::TransformPoint(glm::vec3 p) const {
    return glm::vec3(localToWorld() * glm::vec4(p, 1.f));
}

glm::vec3 Transform::InverseTransformPoint(glm::vec3 p) const {
    return glm::vec3(worldToLocal() * glm::vec4(p, 1.f));
}

void Transform::LookAt(glm::vec3 target, glm::vec3 worldUp) {
    glm::vec3 d = target - position();
    if (glm::length(d) < 1e-6f) return;
    SetRotation(LookRotation(d, worldUp));
}

void Transform::Translate(glm::vec3 d, Space relativeTo) {
    // Turned but not scaled, so the distance moved stays in world units.
    if (relativeTo == Space::Self) d = rotation() * d;
    SetPosition(position() + d);
}

void Transform::Rotate(glm::vec3 e, Space relativeTo) {
    glm::quat q = Euler(e);
    // Multiplying on the right turns about the object's own axes, on the left about the world's.
    if (relativeTo == Space::Self)
        localRotation_ = glm::normalize(localRotation_ * q);
    else
        SetRotation(q * rotation());
}

void Transform::RotateAround(glm::vec3 point, glm::vec3 axis, float degrees) {
    glm::quat q = AngleAxis(degrees, axis);
    SetPosition(point + q * (position() - point));
    SetRotation(q * rotation());
}

Transform& Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return *t;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    World& world = owner_->world();
    world.CheckThread();
    if (parent) world.CheckOwn(parent->gameObject(), "a parent destroyed or not of this world");
    // Setting the same parent again leaves the sibling order alone.
    if (parent == parent_) return;
    for (Transform* p = parent; p; p = p->parent_)
        if (p == this) return;  // would make a cycle
    // The world pose must be read before relinking, since it is derived from the old parent chain.
    glm::vec3 pos = position();
    glm::quat rot = rotation();
    glm::vec3 scale = lossyScale();
    if (parent_) {
        auto& siblings = parent_->children_;
        siblings.erase(std::find(siblings.begin(), siblings.end(), this));
    }
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    if (worldPositionStays) {
        SetPosition(pos);
        SetRotation(rot);
        glm::vec3 ps = parent_ ? parent_->lossyScale() : glm::vec3(1.f);
        // A world scale of 2 under a parent of scale 4 becomes a local 0.5; the floor avoids
        // dividing by zero.
        localScale_ = scale / glm::max(ps, glm::vec3(1e-6f));
    }
    owner_->HierarchyChanged();
}

// Follows the first child matching each name and never backtracks: with two children "A", "A/B"
// searches only the first. An empty path returns this transform.
Transform* Transform::Find(std::string_view path) const {
    const Transform* t = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : t->children_)
            if (c->owner_->name() == part) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        t = next;
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    return const_cast<Transform*>(t);
}

Transform& Transform::Require(std::string_view path) const {
    if (Transform* t = Find(path)) return *t;
    throw SceneFault("no child \"" + std::string(path) + "\" under \"" + owner_->path() + "\"");
}

bool Transform::IsChildOf(const Transform& ancestor) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &ancestor) return true;
    return false;
}

int Transform::GetSiblingIndex() const {
    if (!parent_) return 0;
    auto& s = parent_->children_;
    return int(std::find(s.begin(), s.end(), this) - s.begin());
}

}  // namespace engine
