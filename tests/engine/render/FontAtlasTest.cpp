// The text atlas from the bundled font, and damaged fonts refused with a reason.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "engine/render/FontAtlas.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Bakes a font file held in memory into a 1024 x 1024 glyph atlas, first from the intact bundled
// font and then from damaged copies of it. Both tests go through Bake(), so they differ only in
// the bytes they pass. The intact font is checked down to glyph sizes, lit pixels and the quad
// placed for a letter, the damaged ones for how a refusal is reported.
std::string BundledFont() {
    std::ifstream in(fs::path(DEADGAZE_ASSETS_DIR) / "fonts/DejaVuSans.ttf", std::ios::binary);
    // The empty braces make the end-of-stream iterator. A file that cannot be opened gives an
    // empty string.
    return {std::istreambuf_iterator<char>(in), {}};
}

bool Bake(const std::string& font, FontAtlas* atlas, std::string* why) {
    return BakeFontAtlas({reinterpret_cast<const uint8_t*>(font.data()), font.size()}, 48.f, 1024,
                         32, 224, atlas, why);
}

TEST(FontAtlas, TheBundledFontBakesEveryGlyphInside) {
    FontAtlas atlas;
    std::string why;
    ASSERT_TRUE(Bake(BundledFont(), &atlas, &why)) << why;
    EXPECT_GT(atlas.ascent, 30.f);
    EXPECT_LT(atlas.ascent, 48.f);
    // The table starts at character 32, so 'A' (65) is entry 33.
    const BakedGlyph& a = atlas.glyphs['A' - 32];
    EXPECT_GT(a.xadvance, 20.f);
    EXPECT_GT(a.x1 - a.x0, 10);
    // Offsets count downwards from the baseline, so the top of a capital is negative and the sign
    // is turned.
    EXPECT_NEAR(-a.yoff, 30.f, 2.f) << "a capital stands on the baseline, 0.73 em high";
    int lit = 0;
    for (int y = a.y0; y < a.y1; ++y)
        for (int x = a.x0; x < a.x1; ++x) lit += atlas.pixels[size_t(y) * 1024 + x] > 128;
    EXPECT_GT(lit, 50);
    for (const BakedGlyph& g : atlas.glyphs) {
        EXPECT_LE(g.x1, 1024);
        EXPECT_LE(g.y1, 1024);
    }
    // PlaceGlyph moves the pen on by the glyph's advance, ready for the next letter.
    float pen = 10;
    GlyphQuad q = PlaceGlyph(atlas, a, &pen, 100);
    EXPECT_FLOAT_EQ(pen, 10 + a.xadvance);
    EXPECT_FLOAT_EQ(q.x1 - q.x0, float(a.x1 - a.x0));
    EXPECT_FLOAT_EQ(q.s0, float(a.x0) / 1024.f);
}

TEST(FontAtlas, DamagedFontsAreRefusedOrReadNeverTrusted) {
    const std::string font = BundledFont();
    // A fixed seed, so every run damages the same bytes and a failure can be repeated.
    std::mt19937 random(3);
    std::string noise(font.size(), '\0');
    for (char& c : noise) c = char(random());
    struct Case {
        const char* what;
        std::string bytes;
        // False allows either outcome, since flipped bytes may land where the bake does not notice
        // them.
        bool mustFail;
    };
    std::vector<Case> cases = {
        {"random bytes", noise, true},
        {"cut to 1 KB", font.substr(0, 1024), true},
        {"empty", "", true},
    };
    for (int n = 0; n < 20; ++n) {
        std::string flipped = font;
        // The mask is 1 to 255, never 0, so each flip really changes its byte. The font must be at
        // least 2048 bytes long.
        for (int k = 0; k < 6; ++k) flipped[random() % 2048] ^= char(1 + random() % 255);
        cases.push_back({"bytes flipped in the first 2 KB", flipped, false});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FontAtlas atlas;
        std::string why;
        const bool ok = Bake(c.bytes, &atlas, &why);
        if (c.mustFail) {
            EXPECT_FALSE(ok);
        }
        // Holds for every case: whenever a font is refused, the reason must be filled in.
        if (!ok) {
            EXPECT_FALSE(why.empty());
        }
    }
}

}  // namespace
