/*
 * Turns a font file in memory into one grey atlas, then places its glyphs as screen quads.
 * BakeFontAtlas checks the request and the font, sizes the face, and packs each rendered glyph
 * into rows, recording its box, offsets and advance. It builds into a local atlas and moves that
 * to the caller only on success, so a failure leaves *out untouched. PlaceGlyph later reads those
 * records and carries the pen along.
 */
#include "engine/render/FontAtlas.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <climits>
#include <cmath>

namespace engine {

namespace {

struct Library {
    FT_Library lib = nullptr;
    ~Library() {
        if (lib) FT_Done_FreeType(lib);
    }
};

// Declared after Library in BakeFontAtlas, so it is destroyed first: a face must be released
// before the library that owns it.
struct Face {
    FT_Face face = nullptr;
    ~Face() {
        if (face) FT_Done_Face(face);
    }
};

bool Fail(std::string* why, std::string what) {
    if (why) *why = std::move(what);
    return false;
}

}  // namespace

bool BakeFontAtlas(std::span<const uint8_t> font, float pixelHeight, int size, int first, int count,
                   FontAtlas* out, std::string* why) {
    if (font.empty()) return Fail(why, "the font file is empty");
    // The height test is written as a negated range so that NaN fails it too. The size limit also
    // lets box corners fit in uint16_t.
    if (font.size() > size_t(LONG_MAX) || size <= 0 || size > 8192 || count <= 0 ||
        !(pixelHeight > 0 && pixelHeight < 1024))
        return Fail(why, "bad font atlas request");
    Library library;
    if (FT_Init_FreeType(&library.lib) != 0) return Fail(why, "cannot start FreeType");
    Face f;
    if (FT_New_Memory_Face(library.lib, font.data(), FT_Long(font.size()), 0, &f.face) != 0)
        return Fail(why, "not a font FreeType can read");
    FT_Face face = f.face;
    if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) return Fail(why, "not a scalable font");
    const long span = long(face->ascender) - long(face->descender);
    if (span <= 0) return Fail(why, "the font gives no height");
    // The height from descender to ascender is the asked pixel height.
    const double scale = double(pixelHeight) / double(span);
    // FreeType is sized by the em, not by the ascender-to-descender span. With 1000 units per em,
    // ascender 900, descender -300 and pixelHeight 48, the scale is 48/1200 = 0.04, so ppem is 40
    // and the ascent 36.
    const double ppem = scale * double(face->units_per_EM);
    if (!(ppem >= 1 && ppem <= 4096)) return Fail(why, "the font's proportions are out of range");
    if (FT_Set_Char_Size(face, 0, FT_F26Dot6(std::lround(ppem * 64)), 72, 72) != 0)
        return Fail(why, "the font cannot be sized");

    FontAtlas atlas;
    atlas.size = size;
    atlas.first = first;
    atlas.pixels.assign(size_t(size) * size_t(size), 0);
    atlas.glyphs.resize(size_t(count));
    atlas.ascent = float(double(face->ascender) * scale);
    // Glyphs go left to right in rows, one pixel apart.
    int x = 1, y = 1, rowBottom = 1, drawn = 0;
    for (int i = 0; i < count; ++i) {
        BakedGlyph& g = atlas.glyphs[size_t(i)];
        const FT_UInt index = FT_Get_Char_Index(face, FT_ULong(first + i));
        // A missing glyph keeps its zeroed record, so it draws nothing and moves the pen by
        // nothing.
        if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_RENDER) != 0) continue;
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bm = slot->bitmap;
        if (bm.pixel_mode != FT_PIXEL_MODE_GRAY && bm.width > 0 && bm.rows > 0) continue;
        const int w = int(bm.width), h = int(bm.rows);
        if (w > size - 2 || h > size - 2) return Fail(why, "a glyph is larger than the atlas");
        if (x + w + 1 >= size) {
            x = 1;
            y = rowBottom;
        }
        if (y + h + 1 >= size) return Fail(why, "the glyphs do not fit the atlas");
        for (int r = 0; r < h; ++r) {
            // A negative pitch means the rows are stored bottom first, so they are read in
            // reverse.
            const unsigned char* src = bm.pitch >= 0
                                           ? bm.buffer + size_t(r) * size_t(bm.pitch)
                                           : bm.buffer + size_t(h - 1 - r) * size_t(-bm.pitch);
            std::copy(src, src + w, atlas.pixels.begin() + ptrdiff_t(size_t(y + r) * size + x));
        }
        g.x0 = uint16_t(x);
        g.y0 = uint16_t(y);
        g.x1 = uint16_t(x + w);
        g.y1 = uint16_t(y + h);
        g.xoff = float(slot->bitmap_left);
        // FreeType measures bitmap_top upwards from the baseline; the atlas counts y downwards.
        g.yoff = -float(slot->bitmap_top);
        // The advance is in 64ths of a pixel: 640 is 10 pixels.
        const float advance = float(slot->advance.x) / 64.f;
        g.xadvance = std::isfinite(advance) ? std::clamp(advance, 0.f, float(size)) : 0.f;
        x += w + 1;
        rowBottom = std::max(rowBottom, y + h + 1);
        if (g.xadvance > 0) ++drawn;
    }
    if (drawn == 0) return Fail(why, "the font has none of the glyphs the text needs");
    *out = std::move(atlas);
    return true;
}

GlyphQuad PlaceGlyph(const FontAtlas& atlas, const BakedGlyph& g, float* x, float y) {
    const float inv = atlas.size > 0 ? 1.f / float(atlas.size) : 0.f;
    // Snaps the quad to whole pixels, so texels and pixels line up, while the pen keeps its
    // fraction.
    const float left = std::floor(*x + g.xoff + 0.5f), top = std::floor(y + g.yoff + 0.5f);
    GlyphQuad q{left,
                top,
                left + float(g.x1 - g.x0),
                top + float(g.y1 - g.y0),
                float(g.x0) * inv,
                float(g.y0) * inv,
                float(g.x1) * inv,
                float(g.y1) * inv};
    *x += g.xadvance;
    return q;
}

}  // namespace engine
