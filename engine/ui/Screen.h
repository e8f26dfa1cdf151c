// The size of the screen the game draws to, in pixels. The renderer sets it from its window
// (the phone's display); tests set it directly. Screen-space canvases lay out against it, and
// screen points have their origin at the bottom-left corner with y going up.
#pragma once

#include <glm/vec2.hpp>

#include "engine/core/World.h"

namespace engine {

class Screen : public Subsystem {
  public:
    using Subsystem::Subsystem;

    int width = 1280;
    int height = 720;

    // Sizes below one pixel are taken as one, so layout never divides by zero.
    void SetSize(int w, int h) {
        width = w < 1 ? 1 : w;
        height = h < 1 ? 1 : h;
    }
    glm::vec2 size() const { return {width < 1 ? 1 : width, height < 1 ? 1 : height}; }
};

}  // namespace engine
