// Writes the cover pictures of the maker's five titles as 256 x 128 PNG files, painted here
// from gradients and simple shapes (a sun over a meadow, a gear, fern fronds, dunes, a
// graveyard under the moon), so the files are the same on every machine and no picture comes
// from anywhere else.
//
// usage: make_pictures OUTPUT_DIR
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

// Twice as wide as high. Both axes are divided by the height, so x runs from 0 to just under 2
// while y stays below 1, and circles come out round. The shapes below are placed for that range.
constexpr int kW = 256, kH = 128;

struct Rgb {
    double r, g, b;
};

// Clamping t lets painters pass values past 1: with y * 1.4 the blend reaches b at y = 0.71 and
// stays there.
Rgb Mix(Rgb a, Rgb b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Paints each pixel (x right, y down, both 0..1 of the height) with the picture's rule.
void Write(const std::filesystem::path& path, const std::function<Rgb(double, double)>& paint) {
    std::vector<uint8_t> px(size_t(kW) * kH * 3);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            Rgb c = paint(double(x) / kH, double(y) / kH);
            uint8_t* p = &px[(size_t(y) * kW + x) * 3];
            // Clamp before the cast, since an out-of-range double has no defined uint8_t value.
            // Adding 0.5 rounds to nearest: 0.5 gives 128.
            p[0] = uint8_t(std::clamp(c.r, 0.0, 1.0) * 255 + 0.5);
            p[1] = uint8_t(std::clamp(c.g, 0.0, 1.0) * 255 + 0.5);
            p[2] = uint8_t(std::clamp(c.b, 0.0, 1.0) * 255 + 0.5);
        }
    if (!stbi_write_png(path.string().c_str(), kW, kH, 3, px.data(), kW * 3))
        std::fprintf(stderr, "make_pictures: cannot write %s\n", path.string().c_str());
}

double Disc(double x, double y, double cx, double cy, double r) {
    return std::hypot(x - cx, y - cy) < r ? 1 : 0;
}

Rgb Meadowlark(double x, double y) {
    Rgb c = Mix({0.55, 0.8, 0.95}, {0.95, 0.9, 0.7}, y * 1.4);
    if (Disc(x, y, 1.5, 0.35, 0.18)) c = {1.0, 0.85, 0.3};
    // y grows downwards, so a greater y lies below the hill line. At x = 1.5 the line is at about
    // 0.52 and the sun reaches 0.53, so painting the hill second hides the sun's lowest edge.
    const double hill = 0.62 + 0.08 * std::sin(x * 3.1) + 0.04 * std::sin(x * 7.3 + 1);
    if (y > hill) c = Mix({0.35, 0.7, 0.25}, {0.15, 0.4, 0.12}, (y - hill) * 3);
    return c;
}

Rgb Gearwhistle(double x, double y) {
    Rgb c = Mix({0.45, 0.25, 0.12}, {0.8, 0.5, 0.2}, y);
    const double dx = x - 1.0, dy = y - 0.5, r = std::hypot(dx, dy);
    const double a = std::atan2(dy, dx);
    // Ten teeth, reaching 0.39 instead of 0.32. The factor on the angle must be whole, or a tooth
    // would break where atan2 jumps from pi to -pi.
    const double rim = 0.32 + (std::cos(a * 10) > 0.3 ? 0.07 : 0);
    if (r < rim && r > 0.12) c = Mix({0.85, 0.75, 0.5}, {0.6, 0.5, 0.3}, r * 2);
    return c;
}

Rgb Fernhollow(double x, double y) {
    Rgb c = Mix({0.05, 0.2, 0.12}, {0.1, 0.35, 0.2}, y);
    for (int f = 0; f < 3; ++f) {
        const double stem = 0.4 + f * 0.6;
        // Sideways distance from a slanted stem: the first one stands at x = 0.4 at the bottom and
        // 0.15 at the top.
        const double d = x - stem - (y - 1) * 0.25;
        // Using |d| mirrors the stripes about the stem, and each rises as it leaves it.
        const double leaf = std::fabs(std::sin((y + std::fabs(d)) * 18));
        if (std::fabs(d) < 0.22 * (1.1 - y * 0.5) && leaf > 0.6) c = {0.35, 0.75, 0.3};
        if (std::fabs(d) < 0.012) c = {0.25, 0.5, 0.2};
    }
    return c;
}

Rgb Dustrunner(double x, double y) {
    Rgb c = Mix({0.95, 0.6, 0.3}, {0.95, 0.85, 0.6}, y * 1.6);
    if (Disc(x, y, 0.5, 0.3, 0.12)) c = {1.0, 0.95, 0.8};
    for (int d = 0; d < 3; ++d) {
        const double top = 0.6 + d * 0.13 + 0.06 * std::sin(x * (2.5 + d) + d * 2);
        // Later dunes paint over earlier ones. Dividing by 2.0 keeps the fraction, so the dunes
        // start at blends 0, 0.5 and 1.
        if (y > top) c = Mix({0.85, 0.5, 0.25}, {0.6, 0.3, 0.15}, d / 2.0 + (y - top));
    }
    return c;
}

Rgb Gravemarch(double x, double y) {
    Rgb c = Mix({0.08, 0.05, 0.18}, {0.3, 0.2, 0.4}, y);
    // The second disc, shifted up and right, cuts the moon to a crescent.
    if (Disc(x, y, 1.55, 0.28, 0.14) && !Disc(x, y, 1.61, 0.24, 0.12)) c = {0.95, 0.95, 0.85};
    if (y > 0.85) c = {0.1, 0.12, 0.08};
    for (int s = 0; s < 5; ++s) {
        const double cx = 0.2 + s * 0.4, top = 0.58 + 0.05 * (s % 2);
        const bool body = std::fabs(x - cx) < 0.08 && y > top && y < 0.88;
        // The cap's radius equals half the body's width, so the two join smoothly. The body ends
        // at 0.88, just below the ground's edge at 0.85, so no stone floats.
        if (body || Disc(x, y, cx, top, 0.08)) c = {0.45, 0.45, 0.5};
    }
    return c;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_pictures OUTPUT_DIR\n");
        return 2;
    }
    const std::filesystem::path dir(argv[1]);
    std::filesystem::create_directories(dir);
    Write(dir / "Meadowlark.png", Meadowlark);
    Write(dir / "Gearwhistle.png", Gearwhistle);
    Write(dir / "Fernhollow.png", Fernhollow);
    Write(dir / "Dustrunner.png", Dustrunner);
    Write(dir / "Gravemarch.png", Gravemarch);
    return 0;
}
