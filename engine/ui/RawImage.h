// A whole texture on a canvas, with a colour and a rectangle of the texture to show: the
// reticle's dot and fill ring, backgrounds.
#pragma once

#include <glm/vec4.hpp>

#include "engine/ui/Graphic.h"
#include "engine/ui/Sprite.h"

namespace engine {

class RawImage : public Graphic {
  public:
    Sprite texture;
    glm::vec4 uvRect{0.f, 0.f, 1.f, 1.f};  // x, y, width, height in texture coordinates

    static void Describe(Type<RawImage>& t) {
        t.inherit<Graphic>();
        t.field("texture", &RawImage::texture);
        t.field("uvRect", &RawImage::uvRect);
    }
};

}  // namespace engine
