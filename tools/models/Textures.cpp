/*
 * Paints the model tool's textures in code, by calling a colour function for each pixel, and
 * encodes them as PNG. The colour functions build on value noise: a hash gives each lattice point
 * a fixed number, the points between are blended, and several scales are added up. The hash
 * depends just on position and seed, so the same name, size and seed give the same picture on
 * every run. Surface picks a recipe by name, while ZombieAtlas paints four tiles from one look and
 * pastes them into a single picture.
 */
#include "tools/models/Textures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <glm/common.hpp>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace models {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Scrambles two coordinates and a seed into 32 bits. The casts to unsigned make overflow wrap in a
// defined way, negative inputs included. Changing a constant here changes every picture that uses
// noise.
uint32_t Hash(int x, int y, uint32_t seed) {
    uint32_t h = uint32_t(x) * 0x8da6b343u ^ uint32_t(y) * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return h;
}

double Lattice(int x, int y, int period, uint32_t seed) {
    // Adding the period before the second remainder brings negative coordinates into range too:
    // with period 4, -1 becomes 3 and 4 becomes 0. This wrap makes the noise repeat.
    x = ((x % period) + period) % period;
    y = ((y % period) + period) % period;
    return double(Hash(x, y, seed) & 0xffffff) / double(0xffffff);
}

// Expects t in 0..1 and has zero slope at both ends, so blended cells meet without a crease. An
// input of 0.25 gives about 0.156.
double Smooth(double t) {
    return t * t * (3 - 2 * t);
}

double ValueNoise(double x, double y, int period, uint32_t seed) {
    // floor rather than a cast, so that negative positions also fall between the right two lattice
    // points and the fractions stay in 0..1.
    double fx = std::floor(x), fy = std::floor(y);
    int ix = int(fx), iy = int(fy);
    double tx = Smooth(x - fx), ty = Smooth(y - fy);
    double a = Lattice(ix, iy, period, seed), b = Lattice(ix + 1, iy, period, seed);
    double c = Lattice(ix, iy + 1, period, seed), d = Lattice(ix + 1, iy + 1, period, seed);
    return (a + (b - a) * tx) * (1 - ty) + (c + (d - c) * tx) * ty;
}

// Noise over u, v in 0..1 with `cells` lattice cells across, repeating at the picture's edge.
double N(double u, double v, int cells, int octaves, uint32_t seed) {
    // The period equals the number of cells, so u = 0 and u = 1 meet the same lattice points.
    // Callers that multiply u or v by a fraction stretch the pattern along that axis.
    return TileNoise(u * cells, v * cells, cells, octaves, seed);
}

// Clamps t, so callers may pass weights that run past 1 without overshooting `b`.
glm::vec3 Mix(glm::vec3 a, glm::vec3 b, double t) {
    return a + (b - a) * float(std::clamp(t, 0.0, 1.0));
}

double Clamp01(double x) {
    return std::clamp(x, 0.0, 1.0);
}

// A smooth ramp from 0 at e0 to 1 at e1. The edges may be given in falling order: Step(1.0, 0.94,
// x) is 1 up to 0.94 and drops to 0 at 1.0. They must not be equal.
double Step(double e0, double e1, double x) {
    return Smooth(Clamp01((x - e0) / (e1 - e0)));
}

// Repeating wood grain: bands along u that wobble with noise.
double Grain(double u, double v, int bands, uint32_t seed) {
    // The noise shifts the sine by up to 2.5 bands, which bends the straight lines into grain.
    double w = N(u, v, 4, 3, seed) * 2.5;
    double g = std::sin((v * bands + w) * 2 * kPi);
    return 0.5 + 0.5 * g;
}

}  // namespace

// Colours are clamped before rounding, so recipes may brighten past 1. The position is not
// checked: x and y must lie inside the picture.
void Image::Set(int x, int y, glm::vec3 c) {
    uint8_t* p = &rgb[(size_t(y) * size_t(w) + size_t(x)) * 3];
    for (int i = 0; i < 3; ++i) p[i] = uint8_t(std::lround(Clamp01(double(c[i])) * 255));
}

glm::vec3 Image::Get(int x, int y) const {
    const uint8_t* p = &rgb[(size_t(y) * size_t(w) + size_t(x)) * 3];
    return glm::vec3(p[0], p[1], p[2]) / 255.f;
}

// The tile must fit completely, as nothing is clipped. Bytes survive the trip through Get and Set
// unchanged, because rounding restores each value.
void Image::Paste(const Image& tile, int x, int y) {
    for (int j = 0; j < tile.h; ++j)
        for (int i = 0; i < tile.w; ++i) Set(x + i, y + j, tile.Get(i, j));
}

// Each octave has half the strength and twice the detail of the one before. The period doubles
// along with the coordinates, so all octaves still repeat over the same distance. Dividing by the
// summed strengths, 1.75 for three octaves, keeps the result in 0..1.
double TileNoise(double x, double y, int period, int octaves, uint32_t seed) {
    double sum = 0, amp = 1, total = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += amp * ValueNoise(x, y, period, seed + uint32_t(o) * 977u);
        total += amp;
        amp *= 0.5;
        x *= 2;
        y *= 2;
        period *= 2;
    }
    return sum / total;
}

Image Paint(int w, int h, const std::function<glm::vec3(double, double)>& f) {
    Image img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.Set(x, y, f((double(x) + 0.5) / double(w), (double(y) + 0.5) / double(h)));
    return img;
}

std::vector<uint8_t> EncodePng(const Image& image) {
    std::vector<uint8_t> out;
    // The encoder hands its bytes to this callback along with the context pointer. A lambda
    // without captures is needed to convert to a plain function pointer, so `out` travels through
    // that pointer.
    auto write = [](void* context, void* data, int size) {
        auto* o = static_cast<std::vector<uint8_t>*>(context);
        const auto* b = static_cast<const uint8_t*>(data);
        o->insert(o->end(), b, b + size);
    };
    stbi_write_png_to_func(write, &out, image.w, image.h, 3, image.rgb.data(), image.w * 3);
    return out;
}

namespace {

// `a` counts across the boards and `b` runs along them; `across` swaps the two so that boards lie
// level instead of standing upright.
glm::vec3 Planks(double u, double v, int boards, glm::vec3 paint, uint32_t seed, bool across) {
    double a = across ? v : u, b = across ? u : v;
    double board = a * boards;
    int index = int(std::floor(board));
    double f = board - index;
    // Falls to 0 at both edges of a board and is 1 in between. With 8 boards, a = 0.3 gives board
    // = 2.4, so index 2 and f = 0.4, well clear of the gap.
    double gap = Step(0.0, 0.06, f) * Step(1.0, 0.94, f);
    double shade = 0.85 + 0.3 * Lattice(index, 0, boards, seed);
    // The offset by `index` gives each board its own stretch of noise, so the grain does not
    // continue over the gap.
    double grain = Grain(a * 0.3 + index * 0.13, b, 9, seed + 3);
    double wear = N(u, v, 6, 4, seed + 5);
    glm::vec3 wood(0.42, 0.34, 0.25);
    glm::vec3 c = Mix(paint, wood, Step(0.66, 0.86, wear) * 0.6) * float(shade);
    c *= float(0.85 + 0.15 * grain);
    // A floor of 0.25 leaves the gaps dark but not black.
    return c * float(0.25 + 0.75 * gap);
}

}  // namespace

// Compares the name with each recipe in turn. Noise calls in a recipe take different seeds, as
// equal seeds and cells would put their features in the same places. Where several names share a
// recipe, the last colour in its choice is the fallback, so a new name added to the condition
// alone gets that colour.
Image Surface(const std::string& name, int s) {
    if (name == "grass")
        return Paint(s, s, [](double u, double v) {
            double patch = N(u, v, 4, 4, 11), blade = N(u, v, 64, 2, 12);
            double dry = Step(0.55, 0.8, N(u, v, 3, 3, 13));
            glm::vec3 c = Mix({0.22, 0.36, 0.12}, {0.3, 0.42, 0.14}, patch);
            c = Mix(c, {0.45, 0.42, 0.2}, dry * 0.6);
            return c * float(0.7 + 0.5 * blade);
        });
    if (name == "dirt")
        return Paint(s, s, [](double u, double v) {
            double n = N(u, v, 6, 5, 21), grit = N(u, v, 64, 1, 22);
            // The narrow ramp from 0.78 to 0.82 cuts the noise off sharply, leaving separate spots
            // instead of soft patches.
            double pebble = Step(0.78, 0.82, N(u, v, 24, 1, 23));
            glm::vec3 base(0.38, 0.28, 0.18);
            glm::vec3 c = base * float(0.75 + 0.45 * n) * float(0.9 + 0.2 * grit);
            return Mix(c, {0.55, 0.52, 0.48}, pebble * 0.7);
        });
    if (name == "bark")
        return Paint(s, s, [](double u, double v) {
            // The distance from the noise's middle value is zero along winding lines, and these
            // become the dark furrows. Scaling v by 0.25 draws them out along the trunk.
            double ridge = std::abs(N(u * 1, v * 0.25, 8, 3, 31) - 0.5) * 2;
            double fine = N(u, v, 32, 2, 32);
            glm::vec3 c = Mix({0.12, 0.08, 0.05}, {0.36, 0.27, 0.18}, Step(0.1, 0.5, ridge));
            return c * float(0.8 + 0.35 * fine);
        });
    if (name == "leaves" || name == "needles")
        return Paint(s, s, [pine = name == "needles"](double u, double v) {
            double big = N(u, v, 4, 3, pine ? 41 : 42);
            double leaf = N(u, v, pine ? 48 : 20, 2, pine ? 43 : 44);
            glm::vec3 dark = pine ? glm::vec3(0.04, 0.12, 0.07) : glm::vec3(0.06, 0.16, 0.05);
            glm::vec3 light = pine ? glm::vec3(0.12, 0.27, 0.14) : glm::vec3(0.22, 0.4, 0.12);
            // The weight can reach 1.2 where both noises are high; Mix caps it at the light
            // colour.
            glm::vec3 c = Mix(dark, light, Step(0.35, 0.75, leaf) * (0.6 + 0.6 * big));
            return c;
        });
    if (name == "plaster")
        return Paint(s, s, [](double u, double v) {
            double stain = N(u, v, 4, 5, 51), grain = N(u, v, 48, 2, 52);
            glm::vec3 c = Mix({0.8, 0.74, 0.62}, {0.66, 0.6, 0.5}, Step(0.45, 0.9, stain) * 0.7);
            // Damp at the foot of the wall (the bottom of the picture).
            c = Mix(c, {0.45, 0.42, 0.36}, Step(0.8, 1.0, v) * 0.6);
            return c * float(0.92 + 0.12 * grain);
        });
    if (name == "shingles")
        return Paint(s, s, [](double u, double v) {
            int rows = 8;
            double r = v * rows;
            int row = int(std::floor(r));
            double fr = r - row;
            // Odd rows move by half a shingle, so joints do not line up. At u = 0.3, v = 0.2 the
            // row is 1 and cu = 2.9, which is shingle 2 at 0.9 of its width, just short of the
            // dark joint.
            double cu = u * 8 + (row % 2) * 0.5;
            int col = int(std::floor(cu));
            double fc = cu - col;
            double edge = Step(0.0, 0.08, fc) * Step(1.0, 0.92, fc) * Step(1.0, 0.85, fr);
            double tone = 0.75 + 0.4 * Lattice(col, row, 16, 61);
            glm::vec3 c = glm::vec3(0.36, 0.14, 0.1) * float(tone);
            c *= float(0.8 + 0.3 * N(u, v, 32, 2, 62));
            c = Mix(c, {0.25, 0.3, 0.18}, Step(0.7, 0.9, N(u, v, 4, 3, 63)) * 0.5);  // moss
            return c * float(0.35 + 0.65 * edge) * float(0.75 + 0.25 * fr);
        });
    if (name == "planks")
        return Paint(s, s, [](double u, double v) {
            return Planks(u, v, 8, {0.55, 0.13, 0.1}, 71, false);
        });
    if (name == "wood")
        return Paint(s, s, [](double u, double v) {
            // u and v are swapped, so the bands are counted across u and run up the picture.
            double g = Grain(v, u, 14, 81);
            double n = N(u, v, 8, 3, 82);
            glm::vec3 c = Mix({0.3, 0.21, 0.12}, {0.48, 0.35, 0.2}, g * 0.6 + n * 0.4);
            return c;
        });
    if (name == "crate")
        return Paint(s, s, [](double u, double v) {
            double border = std::min(std::min(u, 1 - u), std::min(v, 1 - v));
            glm::vec3 c = Planks(u, v, 5, {0.5, 0.37, 0.2}, 91, true);
            if (border < 0.1)
                c = glm::vec3(0.42, 0.3, 0.16) * float(0.8 + 0.3 * Grain(u, v, 20, 92));
            // The dark line straddles the frame's inner edge at 0.1 and must come after the frame
            // is painted, or the frame would cover its outer half.
            if (border > 0.09 && border < 0.11) c *= 0.4f;
            return c;
        });
    if (name == "hay")
        return Paint(s, s, [](double u, double v) {
            double straw = N(u, v * 0.25, 48, 2, 101), clump = N(u, v, 6, 3, 102);
            glm::vec3 c = Mix({0.55, 0.44, 0.2}, {0.85, 0.74, 0.38}, straw);
            return c * float(0.8 + 0.3 * clump);
        });
    if (name == "concrete" || name == "stone")
        return Paint(s, s, [stone = name == "stone"](double u, double v) {
            double blot = N(u, v, 5, 5, stone ? 111 : 112), pit = N(u, v, 48, 1, 113);
            glm::vec3 c = stone ? glm::vec3(0.42, 0.4, 0.37) : glm::vec3(0.55, 0.53, 0.5);
            c *= float(0.7 + 0.5 * blot);
            c *= float(pit > 0.85 ? 0.7 : 1.0);
            if (!stone) {
                // Blocks of 4 x 2 to the picture, mortar between.
                double bu = u * 2 + (std::floor(v * 4) == 1 || std::floor(v * 4) == 3 ? 0.5 : 0);
                // Both joints come out equally thick: 0.02 of a block half the picture wide and
                // 0.04 of one a quarter high are each 0.01 of the picture.
                double fu = bu - std::floor(bu), fv = v * 4 - std::floor(v * 4);
                if (fu < 0.02 || fv < 0.04) c *= 0.6f;
            } else {
                // Thin lines where the noise passes its middle value, as in the bark but cut off
                // hard.
                double crack = std::abs(N(u, v, 6, 3, 114) - 0.5);
                if (crack < 0.015) c *= 0.55f;
            }
            return c;
        });
    if (name == "metal" || name == "gunmetal" || name == "steel" || name == "roof-metal")
        return Paint(s, s, [name](double u, double v) {
            // Scaling u by 0.1 stretches the noise sideways into brush marks.
            double brush = N(u * 0.1, v, 64, 2, 121), spot = N(u, v, 4, 3, 122);
            glm::vec3 c = name == "gunmetal"     ? glm::vec3(0.13, 0.13, 0.14)
                          : name == "steel"      ? glm::vec3(0.2, 0.2, 0.22)
                          : name == "roof-metal" ? glm::vec3(0.22, 0.22, 0.25)
                                                 : glm::vec3(0.5, 0.5, 0.52);
            return c * float(0.85 + 0.2 * brush) * float(0.9 + 0.15 * spot);
        });
    if (name == "rust-red" || name == "olive" || name == "white-paint" || name == "hazard" ||
        name == "sign-paint")
        return Paint(s, s, [name](double u, double v) {
            glm::vec3 paint = name == "rust-red"     ? glm::vec3(0.62, 0.13, 0.08)
                              : name == "olive"      ? glm::vec3(0.24, 0.28, 0.18)
                              : name == "hazard"     ? glm::vec3(0.9, 0.75, 0.1)
                              : name == "sign-paint" ? glm::vec3(0.55, 0.5, 0.15)
                                                     : glm::vec3(0.88, 0.88, 0.85);
            double rust = N(u, v, 5, 5, 131), scratch = N(u * 0.05, v, 48, 1, 132);
            glm::vec3 c = paint * float(0.88 + 0.15 * N(u, v, 16, 2, 133));
            double rusty = name == "rust-red" ? 1.0 : 0.3;
            c = Mix(c, {0.35, 0.18, 0.08}, Step(0.62, 0.78, rust) * rusty);
            if (scratch > 0.9) c = Mix(c, {0.55, 0.55, 0.55}, 0.5);
            return c;
        });
    if (name == "camo")
        return Paint(s, s, [](double u, double v) {
            double a = N(u, v, 4, 3, 151), b = N(u, v, 5, 3, 152);
            glm::vec3 c(0.3, 0.32, 0.2);
            if (a > 0.58) c = {0.2, 0.22, 0.13};
            // Tested after `a`, so light patches cover dark ones where both apply.
            if (b > 0.62) c = {0.4, 0.35, 0.24};
            return c * float(0.9 + 0.15 * N(u, v, 64, 1, 153));
        });
    if (name == "glove")
        return Paint(s, s, [](double u, double v) {
            double n = N(u, v, 24, 3, 161);
            return glm::vec3(0.12, 0.1, 0.08) * float(0.8 + 0.4 * n);
        });
    // An unknown name stops the tool at once, so a misspelt surface cannot end up in a model
    // unnoticed.
    std::fprintf(stderr, "make_models: no surface named %s\n", name.c_str());
    std::abort();
}

Image ZombieAtlas(const ZombieLook& look) {
    // Each tile adds its own offsets to the seed, 1 to 4 for skin, from 11 for the shirt, 21 for
    // the trousers and 31 for the head, so patterns differ between tiles and another seed changes
    // them all.
    const uint32_t s = look.seed;
    Image atlas(256, 256);
    Image skin = Paint(128, 128, [&](double u, double v) {
        double mottle = N(u, v, 6, 4, s + 1);
        double vein = std::abs(N(u, v, 5, 3, s + 2) - 0.5);
        double bruise = Step(0.62, 0.8, N(u, v, 3, 3, s + 3));
        glm::vec3 c = look.skin * float(0.8 + 0.35 * mottle);
        c = Mix(c, {0.3, 0.22, 0.3}, bruise * 0.5);
        if (vein < 0.02) c = Mix(c, {0.25, 0.2, 0.3}, 0.5);
        double wound = N(u, v, 8, 2, s + 4);
        if (wound > 0.82) c = Mix(c, {0.35, 0.04, 0.03}, 0.8);
        return c;
    });
    Image shirt = Paint(128, 128, [&](double u, double v) {
        // 64 waves over 128 pixels make two pixels per wave. Sampled at pixel centres, both sines
        // are 1 or -1, so the weave is a one-pixel checkerboard of 0.75 and 0.25. A different tile
        // size would change the pattern: at 64 pixels it would vanish.
        double weave = 0.5 + 0.25 * std::sin(u * 2 * kPi * 64) * std::sin(v * 2 * kPi * 64);
        double dirt = N(u, v, 4, 4, s + 11);
        glm::vec3 c = look.shirt * float(0.8 + 0.25 * weave) * float(0.75 + 0.4 * dirt);
        double blood = N(u, v, 5, 4, s + 12);
        // `blood` lowers the noise level needed for a stain: 0 gives a threshold of 1, which the
        // noise cannot exceed, and 1 gives 0.7.
        double stained = 1 - look.blood * 0.3;
        if (blood > stained) c = Mix(c, {0.3, 0.03, 0.02}, Step(stained, stained + 0.04, blood));
        double tear = N(u, v, 7, 2, s + 13);
        // Tears come after the stains and replace the cloth with darkened skin; the narrow band
        // just below the threshold makes a dark rim around them.
        if (tear > 0.8) c = look.skin * 0.6f;
        if (tear > 0.78 && tear <= 0.8) c *= 0.4f;
        return c;
    });
    Image trousers = Paint(128, 128, [&](double u, double v) {
        // Using u + v makes the stripes run diagonally.
        double twill = 0.5 + 0.5 * std::sin((u + v) * 2 * kPi * 48);
        double wear = N(u, v, 5, 4, s + 21);
        glm::vec3 c = look.trousers * float(0.8 + 0.15 * twill) * float(0.75 + 0.45 * wear);
        // Mud on the shins: the bottom of the picture is the bottom of the leg.
        c = Mix(c, {0.25, 0.18, 0.1}, Step(0.7, 1.0, v) * (0.4 + 0.5 * N(u, v, 8, 2, s + 22)));
        return c;
    });
    // The head: u runs round from the back (0) past the face (0.5); v from the crown (top of
    // the face part) to the chin. The last quarter of the tile is the shoes' leather.
    Image head = Paint(128, 128, [&](double u, double v) {
        if (v > 0.75) {
            double n = N(u, v, 16, 3, s + 31);
            return glm::vec3(0.14, 0.1, 0.07) * float(0.7 + 0.5 * n);
        }
        double fv = 1 - v / 0.75;  // 0 chin .. 1 crown
        double mottle = N(u, v, 8, 3, s + 32);
        glm::vec3 c = look.skin * float(0.8 + 0.3 * mottle);
        // Hair, thin and patchy, over the crown and the back.
        double hair = N(u, v, 16, 3, s + 33);
        double back = std::abs(u - 0.5) * 2;  // 0 at the face, 1 at the back
        // The hairline drops from 0.72 at the face to 0.47 at the back, and the second noise
        // leaves bald patches.
        if (fv > 0.72 - 0.25 * back && hair > 0.45) c = glm::vec3(0.08, 0.07, 0.06);
        // Sunken eyes with pale glints, a dark open mouth with teeth.
        for (double side : {-1.0, 1.0}) {
            // Scaled so that d = 1 is the rim of an oval centred at u = 0.44 or 0.56. The glint,
            // where d < 0.12, overwrites the dark socket and so must come second.
            double du = (u - (0.5 + side * 0.06)) / 0.04, dv = (fv - 0.58) / 0.07;
            double d = du * du + dv * dv;
            if (d < 1) c = Mix(c, {0.12, 0.06, 0.06}, 1 - d * 0.5);
            if (d < 0.12) c = {0.85, 0.8, 0.45};
        }
        double mu = (u - 0.5) / 0.07, mv = (fv - 0.3) / 0.05;
        double m = mu * mu + mv * mv;
        if (m < 1) {
            c = {0.15, 0.03, 0.03};
            // Teeth fill just the upper and lower parts of the mouth; the remainder cuts each of
            // them off with a gap.
            if (std::abs(mv) > 0.55 && std::fmod(u * 200, 2.0) < 1.3) c = {0.7, 0.65, 0.45};
        }
        // The nose's shadow and a wound on the cheek.
        if (std::abs(u - 0.5) < 0.012 && fv > 0.4 && fv < 0.52) c *= 0.75f;
        if (N(u, v, 10, 2, s + 34) > 0.85) c = Mix(c, {0.4, 0.05, 0.04}, 0.7);
        return c;
    });
    // The four tiles form the same 2 by 2 grid that UvMap::Tile uses by default: skin is column 0,
    // row 0, the shirt is to its right, the trousers are below the skin, and the head and shoes
    // take the last corner. Moving a tile means changing the mapping of the shapes that use it.
    atlas.Paste(skin, 0, 0);
    atlas.Paste(shirt, 128, 0);
    atlas.Paste(trousers, 0, 128);
    atlas.Paste(head, 128, 128);
    return atlas;
}

}  // namespace models
