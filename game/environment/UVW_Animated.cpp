/*
 * Adds up a texture offset over time and writes it to one material of the renderer on the same
 * object.
 */
#include "game/environment/UVW_Animated.h"

#include <string>

#include "engine/core/SceneFault.h"
#include "engine/core/World.h"
#include "engine/render/Mesh.h"

namespace game {

void UVW_Animated::Describe(engine::Type<UVW_Animated>& t) {
    t.field("materialIndex", &UVW_Animated::materialIndex);
    t.field("uvAnimationRate", &UVW_Animated::uvAnimationRate);
    t.field("textureName", &UVW_Animated::textureName);
}

void UVW_Animated::LateUpdate() {
    // Advanced before the enabled check; the default rate adds 0.02 to x in a 0.02 s frame.
    uvOffset += uvAnimationRate * world().time().deltaTime;
    auto& renderer = RequireComponent<engine::MeshRenderer>();
    if (!renderer.enabled()) return;
    // Checked before the cast, which would turn -1 into a huge index.
    if (materialIndex < 0)
        throw engine::SceneFault("materialIndex " + std::to_string(materialIndex) +
                                 " is not a material of the renderer");
    engine::Material& m = renderer.materialAt(size_t(materialIndex));
    m.EnableKeyword("_EMISSION");
    m.SetTextureOffset(textureName, uvOffset);
}

}  // namespace game
