// A scrolling, glowing surface: after every frame the texture offset moves on by
// `uvAnimationRate` a second; while the renderer is enabled its material `materialIndex`
// (the renderer's own copy) glows ("_EMISSION") and shows the offset on `textureName`.
// The offset keeps moving while the renderer is off.
#pragma once

#include <glm/vec2.hpp>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Registry.h"

namespace game {

class UVW_Animated : public engine::Behaviour {
  public:
    static void Describe(engine::Type<UVW_Animated>& t);

    int materialIndex = 0;
    glm::vec2 uvAnimationRate{1, 0};  // offset change a second
    std::string textureName = "_MainTex";

    void LateUpdate() override;

    glm::vec2 offset() const { return uvOffset; }

  private:
    glm::vec2 uvOffset{0, 0};
};

}  // namespace game
