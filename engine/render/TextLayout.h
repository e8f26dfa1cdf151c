// Where a label's glyphs land: its text in lines, each line placed in the label's rectangle by
// the alignment, each glyph scaled from the atlas's baked height to the label's font size. The
// renderer draws from this layout, and whatever asks where a label's ink is (a check that no
// two labels of a panel cover each other) reads the same one.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "engine/render/FontAtlas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace engine {

// The labels' font, and how its atlas is baked.
struct UiFont {
    static constexpr const char* kPath = "fonts/DejaVuSans.ttf";  // in the asset folder
    static constexpr int kFirst = 32, kCount = 224, kAtlas = 1024;
    static constexpr float kPixelHeight = 48.f;
};

// UTF-8 to code points, into `out`; a broken sequence reads as '?'.
void DecodeUtf8(std::string_view s, std::vector<uint32_t>& out);

// The baked glyph of a code point; one the atlas lacks draws as '?'.
inline const BakedGlyph& GlyphOf(const FontAtlas& atlas, uint32_t c) {
    const size_t n = atlas.glyphs.size();
    const size_t k = c >= uint32_t(atlas.first) && c - uint32_t(atlas.first) < n
                         ? c - uint32_t(atlas.first)
                         : size_t('?' - atlas.first);
    return atlas.glyphs[k];
}

// A glyph as laid out: its quad in the label's space (y up) and its place in the atlas.
struct PlacedGlyph {
    glm::vec2 min, max;
    glm::vec2 uv0, uv1;
};

// Calls place(const PlacedGlyph&) for every glyph of `codes` laid out in `rect` at `fontSize`
// with `alignment`; lines break at '\n' and are 1.15 font sizes apart. `bakedHeight` is the
// pixel height the atlas was rasterised at.
template <class Place>
void LayOutText(const FontAtlas& atlas, float bakedHeight, std::span<const uint32_t> codes,
                int fontSize, TextAnchor alignment, const Rect& rect, Place&& place) {
    const float s = float(fontSize) / bakedHeight;
    const float lineH = float(fontSize) * 1.15f;
    size_t lines = 1;
    for (uint32_t c : codes) lines += c == '\n';
    const int a = int(alignment);
    const int col3 = a % 3, row3 = a / 3;
    const float blockH = lineH * float(lines);
    const float top = row3 == 0   ? rect.max.y
                      : row3 == 1 ? rect.center().y + blockH / 2
                                  : rect.min.y + blockH;
    size_t begin = 0;
    for (size_t li = 0; li < lines; ++li) {
        size_t end = begin;
        while (end < codes.size() && codes[end] != '\n') ++end;
        const std::span<const uint32_t> line = codes.subspan(begin, end - begin);
        float width = 0;
        for (uint32_t c : line) width += GlyphOf(atlas, c).xadvance * s;
        const float x = col3 == 0   ? rect.min.x
                        : col3 == 1 ? rect.center().x - width / 2
                                    : rect.max.x - width;
        const float baseline = top - float(li) * lineH - atlas.ascent * s;
        float penX = 0;
        for (uint32_t c : line) {
            const GlyphQuad q = PlaceGlyph(atlas, GlyphOf(atlas, c), &penX, 0.f);
            place(PlacedGlyph{{x + q.x0 * s, baseline - q.y1 * s},
                              {x + q.x1 * s, baseline - q.y0 * s},
                              {q.s0, q.t1},
                              {q.s1, q.t0}});
        }
        begin = end + 1;
    }
}

// The box around a label's ink in its rectangle's space; empty (min == max) with no glyph
// that marks.
Rect TextInkRect(const FontAtlas& atlas, float bakedHeight, std::span<const uint32_t> codes,
                 int fontSize, TextAnchor alignment, const Rect& rect);

}  // namespace engine
