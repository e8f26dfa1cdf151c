// A light of the scene: the sun (directional), a lamp or the muzzle flash (point), a
// flashlight (spot). The renderer uses the strongest directional light and the nearest few
// point and spot lights of each object; a light with intensity 0 or disabled gives nothing.
// A light with `skyFlash` also lights the sky and the haze while it is on (its colour times
// its intensity times skyFlash): lightning is a light that flashes the sky with it.
#pragma once

#include "engine/core/Registry.h"

namespace engine {

enum class LightType { Directional, Point, Spot };
enum class LightShadows { None, Hard, Soft };

template <>
struct FieldTraits<LightType> {
    static const char* Kind() { return "\"Directional\", \"Point\" or \"Spot\""; }
    static void Read(const nlohmann::json& j, LightType& f, FieldReader& r);
};
template <>
struct FieldTraits<LightShadows> {
    static const char* Kind() { return "\"None\", \"Hard\" or \"Soft\""; }
    static void Read(const nlohmann::json& j, LightShadows& f, FieldReader& r);
};

class Light : public Component {
  public:
    LightType type = LightType::Point;
    float intensity = 1.f;
    float range = 10.f;      // point and spot: the light fades to nothing at this distance
    float spotAngle = 30.f;  // spot: full cone angle, degrees
    Color color;
    LightShadows shadows = LightShadows::None;  // directional lights cast them
    float skyFlash = 0.f;

    static void Describe(Type<Light>& t);

    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace engine
