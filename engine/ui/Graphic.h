// The drawable elements of a canvas: images, raw images and text labels share a colour, a
// tint that selectables set while highlighted, an optional material and whether the pointer
// ray casts see them. The renderer draws `color` times `tint`.
#pragma once

#include <memory>

#include "engine/core/Registry.h"

namespace engine {

class Material;  // the renderer's; an element without one draws with the default UI material

class Graphic : public Component {
  public:
    Color color;                // set by the scene and the game
    Color tint;                 // set by a Selectable for its highlight state
    bool raycastTarget = true;  // found by the event system's ray casts
    std::shared_ptr<Material> material;

    static void Describe(Type<Graphic>& t);

    // What the renderer draws: colour times tint, per channel.
    Color drawColor() const {
        return {color.r * tint.r, color.g * tint.g, color.b * tint.b, color.a * tint.a};
    }
    void SetColor(Color c) { color = c; }
};

}  // namespace engine
