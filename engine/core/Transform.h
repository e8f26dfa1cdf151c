// Position, rotation and scale of a scene object, and its place in the hierarchy.
//
// Space convention of the whole game: +Y up, +X right, +Z forward (a left-handed frame).
// Euler angles are in degrees and apply z first, then x, then y; a positive x angle pitches
// the view down, so a raised head reads between 270 and 360 degrees. Angles read back in
// [0, 360). The renderer converts to OpenGL's right-handed view space.
#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <string_view>
#include <vector>

namespace engine {

class GameObject;

// Rotation helpers in the game's convention.
glm::quat Euler(glm::vec3 degrees);
glm::quat Euler(float x, float y, float z);
glm::vec3 EulerAngles(const glm::quat& q);  // degrees, each in [0, 360)
glm::quat LookRotation(glm::vec3 forward, glm::vec3 up = {0, 1, 0});
glm::quat AngleAxis(float degrees, glm::vec3 axis);
float Angle(const glm::quat& a, const glm::quat& b);  // degrees between two rotations
float DeltaAngle(float from, float to);               // shortest signed difference, degrees
glm::quat RotateTowards(const glm::quat& from, const glm::quat& to, float maxDegrees);

enum class Space { Self, World };

class Transform {
  public:
    explicit Transform(GameObject& owner) : owner_(&owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject& gameObject() const { return *owner_; }

    glm::vec3 localPosition() const { return localPosition_; }
    glm::quat localRotation() const { return localRotation_; }
    glm::vec3 localScale() const { return localScale_; }
    glm::vec3 localEulerAngles() const { return EulerAngles(localRotation_); }
    void SetLocalPosition(glm::vec3 p) { localPosition_ = p; }
    void SetLocalRotation(glm::quat r) { localRotation_ = glm::normalize(r); }
    void SetLocalScale(glm::vec3 s) { localScale_ = s; }
    void SetLocalEulerAngles(glm::vec3 degrees) { localRotation_ = Euler(degrees); }

    glm::vec3 position() const;
    glm::quat rotation() const;
    glm::vec3 eulerAngles() const { return EulerAngles(rotation()); }
    glm::vec3 lossyScale() const;
    void SetPosition(glm::vec3 p);
    void SetRotation(glm::quat r);
    void SetEulerAngles(glm::vec3 degrees) { SetRotation(Euler(degrees)); }
    void SetPositionAndRotation(glm::vec3 p, glm::quat r) {
        SetPosition(p);
        SetRotation(r);
    }

    glm::vec3 forward() const { return rotation() * glm::vec3(0, 0, 1); }
    glm::vec3 right() const { return rotation() * glm::vec3(1, 0, 0); }
    glm::vec3 up() const { return rotation() * glm::vec3(0, 1, 0); }

    glm::mat4 localMatrix() const;
    glm::mat4 localToWorld() const;
    glm::mat4 worldToLocal() const;
    glm::vec3 TransformPoint(glm::vec3 p) const;
    glm::vec3 InverseTransformPoint(glm::vec3 p) const;
    glm::vec3 TransformDirection(glm::vec3 d) const { return rotation() * d; }
    glm::vec3 InverseTransformDirection(glm::vec3 d) const { return glm::inverse(rotation()) * d; }

    void LookAt(glm::vec3 target, glm::vec3 worldUp = {0, 1, 0});
    void LookAt(const Transform& target, glm::vec3 worldUp = {0, 1, 0}) {
        LookAt(target.position(), worldUp);
    }
    void Translate(glm::vec3 d, Space relativeTo = Space::Self);
    void Rotate(glm::vec3 eulerDegrees, Space relativeTo = Space::Self);
    void RotateAround(glm::vec3 point, glm::vec3 axis, float degrees);

    // Hierarchy. Children are kept in the order they were attached.
    Transform* parent() const { return parent_; }
    Transform& root();
    void SetParent(Transform* parent, bool worldPositionStays = true);
    size_t childCount() const { return children_.size(); }
    Transform& GetChild(size_t i) const { return *children_.at(i); }
    const std::vector<Transform*>& children() const { return children_; }
    // A direct child by name, or a path of names separated by '/', such as
    // "Objectives/BaseEntranceCounter"; inactive children are found too.
    Transform* Find(std::string_view path) const;
    // The same, required: a SceneFault `no child "PATH" under "OBJECT"` when it is missing.
    Transform& Require(std::string_view path) const;
    bool IsChildOf(const Transform& ancestor) const;  // true for itself too
    int GetSiblingIndex() const;

  private:
    friend class World;
    GameObject* owner_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    glm::vec3 localPosition_{0.f};
    glm::quat localRotation_{1.f, 0.f, 0.f, 0.f};
    glm::vec3 localScale_{1.f};
};

}  // namespace engine
