// Wetness: moves a renderer's metallic and smoothness ("_Metallic", "_Glossiness") towards the
// wet pair while it rains on the player and back towards the dry pair afterwards, at a
// twentieth a second. The values are written before they are clamped, so the material may
// pass a bound by one frame's step for one frame. The renderer's own copy of its material
// changes; other renderers of the same material stay as they are.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Registry.h"
#include "engine/render/Mesh.h"

namespace game {

class RainMaterialParameter : public engine::Behaviour {
  public:
    static void Describe(engine::Type<RainMaterialParameter>& t);

    engine::ComponentRef<engine::MeshRenderer> RendMat;
    float TimeParam_Metalic = 0;  // current metallic
    float TimeParam_Smooth = 0;   // current smoothness
    float WantedParam_M = 0;      // metallic when fully wet
    float WantedParam_S = 0;      // smoothness when fully wet
    float EndWantedParam_M = 0;   // metallic when fully dry
    float EndWantedParam_S = 0;   // smoothness when fully dry
    bool Rainy = false;           // the player is in an outdoor rain volume
    int ReadySet = 0;             // progress marker, read by nothing

    void Update() override;

    static constexpr float kSecondsPerUnit = 20;  // the rate: a twentieth a second
};

}  // namespace game
