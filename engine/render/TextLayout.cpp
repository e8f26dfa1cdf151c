/*
 * Decodes label text from UTF-8 and measures the box its glyph quads cover once LayOutText has
 * placed them.
 */
#include "engine/render/TextLayout.h"

#include <algorithm>

namespace engine {

void DecodeUtf8(std::string_view s, std::vector<uint32_t>& out) {
    out.clear();
    size_t i = 0;
    while (i < s.size()) {
        auto c = uint8_t(s[i]);
        int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        // The lead byte keeps its payload bits and each continuation byte adds six: C3 A9 gives 3,
        // then 3 * 64 + 0x29 = 0xE9.
        uint32_t cp = n <= 0 ? c : c & (0x3Fu >> n);
        bool ok = n >= 0;
        for (int k = 1; ok && k <= n; ++k) {
            size_t at = i + size_t(k);
            ok = at < s.size() && (uint8_t(s[at]) & 0xC0) == 0x80;
            if (ok) cp = (cp << 6) | (uint8_t(s[at]) & 0x3Fu);
        }
        out.push_back(ok ? cp : '?');
        // A broken sequence skips one byte only, so a valid character right after it is still
        // decoded.
        i += ok ? size_t(n) + 1 : 1;
    }
}

Rect TextInkRect(const FontAtlas& atlas, float bakedHeight, std::span<const uint32_t> codes,
                 int fontSize, TextAnchor alignment, const Rect& rect) {
    Rect ink;
    bool any = false;
    LayOutText(atlas, bakedHeight, codes, fontSize, alignment, rect, [&](const PlacedGlyph& g) {
        if (g.max.x <= g.min.x || g.max.y <= g.min.y) return;  // a space marks nothing
        // The first marking glyph seeds the box; otherwise the origin would be included.
        ink.min = any ? glm::min(ink.min, g.min) : g.min;
        ink.max = any ? glm::max(ink.max, g.max) : g.max;
        any = true;
    });
    return ink;
}

}  // namespace engine
