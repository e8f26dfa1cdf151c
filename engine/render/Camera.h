// A camera: where the view is seen from and how. The head camera of the active player rig is
// the one drawn: the first active camera on an object tagged "MainCamera" (any active camera
// when none is tagged). In the headset the renderer draws it twice, an eye distance apart.
#pragma once

#include <glm/mat4x4.hpp>

#include "engine/core/Registry.h"

namespace engine {

enum class CameraClearFlags { Skybox, SolidColor, Depth, Nothing };

template <>
struct FieldTraits<CameraClearFlags> {
    static const char* Kind() { return "\"Skybox\", \"SolidColor\", \"Depth\" or \"Nothing\""; }
    static void Read(const nlohmann::json& j, CameraClearFlags& f, FieldReader& r);
};

class Camera : public Component {
  public:
    float fieldOfView = 60.f;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.f;
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1.f};
    float depth = 0;  // among several cameras, the lowest draws first

    static void Describe(Type<Camera>& t);

    // The camera drawn in this world now, or null.
    static Camera* main(World& world);

    // Game space to OpenGL's right-handed eye space (the one place the frames meet), for an
    // eye moved `eyeOffset` along the camera's right.
    glm::mat4 ViewMatrix(float eyeOffset = 0.f) const;
    glm::mat4 ProjectionMatrix(float aspect, float farPlane) const;

    void OnEnable() override;
    void OnDisable() override;
};

// Game space (+Z forward, left-handed) to GL view space (-Z forward, right-handed).
glm::mat4 GameToGlView(const glm::mat4& cameraToWorld);

}  // namespace engine
