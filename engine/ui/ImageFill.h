// Where an image's sprite shows inside its rectangle, as the quads the renderer draws: a
// simple image is one quad over the whole rectangle; a filled one shows its fill amount of it.
// A horizontal or vertical fill is one quad cut short from its origin side, the texture cut
// with it. A radial fill sweeps round the centre from its origin, clockwise or not: the
// rectangle's four quarters each get a quad for the part swept so far (a quarter up to its
// diagonal is a triangle, the quad's last corner repeated), so what shows is exactly the
// points whose angle from the origin is within the amount's share of the turn.
#pragma once

#include <array>
#include <glm/vec2.hpp>

#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace engine {

// Where a fill starts, from an image's `fillOrigin` number. A horizontal or vertical fill
// starts at the left or bottom (0) or at the right or top (1); a radial one at the bottom (0),
// right (1), top (2) or left (3). A linear fill reads any other number as 0; a radial one reads
// numbers past either end as that end.
enum class LinearFillOrigin { LeftOrBottom, RightOrTop };
enum class RadialFillOrigin { Bottom, Right, Top, Left };
LinearFillOrigin LinearOriginOf(int number);
RadialFillOrigin RadialOriginOf(int number);

struct UiVertex {
    glm::vec2 position{0.f};
    glm::vec2 uv{0.f};  // the sprite's texture coordinates, (0, 0) at its bottom left
};

// Four corners in order round the quad; drawn as the triangles 0-1-2 and 0-2-3.
using UiQuad = std::array<UiVertex, 4>;

// At most four quads (a radial fill's quarters); nothing when the image shows nothing.
struct ImageQuads {
    std::array<UiQuad, 4> quads;
    int count = 0;
    const UiQuad* begin() const { return quads.data(); }
    const UiQuad* end() const { return quads.data() + count; }
};

struct ImageFill {
    ImageType type = ImageType::Simple;
    FillMethod method = FillMethod::Horizontal;
    int origin = 0;
    bool clockwise = true;
    float amount = 1.f;  // read as 0..1; NaN shows nothing
};

ImageFill FillOf(const Image& image);
ImageQuads LayOutImage(const ImageFill& fill, Rect rect);
inline ImageQuads LayOutImage(const Image& image, Rect rect) {
    return LayOutImage(FillOf(image), rect);
}

}  // namespace engine
