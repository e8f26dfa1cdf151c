/*
 * Describes cameras and lights to the field reader, enters them in the world's RenderScene while
 * they are enabled, and builds the camera's matrices. Camera::main picks from the scene's list, so
 * a camera is found only between its OnEnable and OnDisable. The view matrix goes through
 * GameToGlView, which changes handedness, and the projection then expects GL's eye space.
 */
#include "engine/render/Camera.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/World.h"
#include "engine/render/Light.h"
#include "engine/render/NamedValue.h"
#include "engine/render/RenderScene.h"

namespace engine {

using render_detail::ReadNamed;

void FieldTraits<CameraClearFlags>::Read(const nlohmann::json& j, CameraClearFlags& f,
                                         FieldReader& r) {
    // These names are the ones Kind() lists in Camera.h, so a change to one needs the same change
    // to the other.
    ReadNamed(j, f, r,
              {{"Skybox", CameraClearFlags::Skybox},
               {"SolidColor", CameraClearFlags::SolidColor},
               {"Depth", CameraClearFlags::Depth},
               {"Nothing", CameraClearFlags::Nothing}});
}

void Camera::Describe(Type<Camera>& t) {
    t.field("fieldOfView", &Camera::fieldOfView);
    t.field("nearClipPlane", &Camera::nearClipPlane);
    t.field("farClipPlane", &Camera::farClipPlane);
    t.field("clearFlags", &Camera::clearFlags);
    t.field("backgroundColor", &Camera::backgroundColor);
    t.field("depth", &Camera::depth);
}

// A tagged camera wins wherever it stands in the list; the first camera seen is kept only as a
// fallback. Null means no render scene or no cameras.
Camera* Camera::main(World& world) {
    auto* scene = world.FindService<RenderScene>();
    if (!scene) return nullptr;
    Camera* any = nullptr;
    for (Camera* c : scene->cameras()) {
        if (c->gameObject().CompareTag("MainCamera")) return c;
        if (!any) any = c;
    }
    return any;
}

glm::mat4 GameToGlView(const glm::mat4& cameraToWorld) {
    // The game looks along +Z in a left-handed frame; GL looks along -Z in a right-handed
    // one. Mirroring z after the inverse camera transform turns one into the other; the
    // mirror also flips the apparent winding, which the renderer's front-face setting knows.
    glm::mat4 flip(1.f);
    flip[2][2] = -1.f;
    return flip * glm::inverse(cameraToWorld);
}

// The eye shift is the rightmost factor, so it happens along the camera's own right axis before
// rotation. The object's scale is left out, so a scaled rig does not distort the view.
glm::mat4 Camera::ViewMatrix(float eyeOffset) const {
    glm::mat4 m = glm::translate(glm::mat4(1.f), transform().position()) *
                  glm::mat4_cast(transform().rotation()) *
                  glm::translate(glm::mat4(1.f), glm::vec3(eyeOffset, 0, 0));
    return GameToGlView(m);
}

glm::mat4 Camera::ProjectionMatrix(float aspect, float farPlane) const {
    // A near plane of zero, below zero or NaN becomes 0.001, since the perspective divides by it.
    float n = nearClipPlane > 0.001f ? nearClipPlane : 0.001f;
    // Keeps far at least 1% beyond near, so the depth range is never empty: near 0.3 with farPlane
    // 0.2 gives 0.303.
    float f = farPlane > n * 1.01f ? farPlane : n * 1.01f;
    return glm::perspective(glm::radians(fieldOfView), aspect, n, f);
}

void Camera::OnEnable() {
    world().Service<RenderScene>().Add(*this);
}
void Camera::OnDisable() {
    if (auto* s = world().FindService<RenderScene>()) s->Remove(*this);
}

void FieldTraits<LightType>::Read(const nlohmann::json& j, LightType& f, FieldReader& r) {
    ReadNamed(j, f, r,
              {{"Directional", LightType::Directional},
               {"Point", LightType::Point},
               {"Spot", LightType::Spot}});
}

void FieldTraits<LightShadows>::Read(const nlohmann::json& j, LightShadows& f, FieldReader& r) {
    ReadNamed(
        j, f, r,
        {{"None", LightShadows::None}, {"Hard", LightShadows::Hard}, {"Soft", LightShadows::Soft}});
}

void Light::Describe(Type<Light>& t) {
    // "type" names the component itself in scene files.
    t.field("lightType", &Light::type);
    t.field("intensity", &Light::intensity);
    t.field("range", &Light::range);
    t.field("spotAngle", &Light::spotAngle);
    t.field("color", &Light::color);
    t.field("shadows", &Light::shadows);
    t.field("skyFlash", &Light::skyFlash);
}

void Light::OnEnable() {
    world().Service<RenderScene>().Add(*this);
}
void Light::OnDisable() {
    if (auto* s = world().FindService<RenderScene>()) s->Remove(*this);
}

}  // namespace engine
