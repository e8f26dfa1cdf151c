// The text's glyphs, rasterised once into one grey atlas by FreeType, which is made to read
// fonts from anywhere: a damaged or hostile font file is refused with a reason, never trusted.
// No OpenGL here; the renderer uploads the atlas.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace engine {

// One glyph's box in the atlas (pixels), where it sits from the pen (y down, from the
// baseline) and how far the pen moves after it.
struct BakedGlyph {
    uint16_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    float xoff = 0, yoff = 0, xadvance = 0;
};

// A glyph's quad on screen (y down from the baseline) and in the atlas (0..1).
struct GlyphQuad {
    float x0, y0, x1, y1;
    float s0, t0, s1, t1;
};

struct FontAtlas {
    int size = 0;                 // the atlas is size x size pixels
    std::vector<uint8_t> pixels;  // one byte a pixel, rows from the top
    std::vector<BakedGlyph> glyphs;
    int first = 32;    // the code point of glyphs[0]
    float ascent = 0;  // pixels above the baseline
};

// Rasterises code points first..first+count-1 at `pixelHeight` (the height from the lowest
// descender to the highest ascender) into a size x size atlas. False, with the reason, for
// a file that is not a usable scalable font or whose glyphs do not fit.
bool BakeFontAtlas(std::span<const uint8_t> font, float pixelHeight, int size, int first, int count,
                   FontAtlas* out, std::string* why);

// The quad of glyph `g` with the pen at (*x, y); moves the pen on.
GlyphQuad PlaceGlyph(const FontAtlas& atlas, const BakedGlyph& g, float* x, float y);

}  // namespace engine
