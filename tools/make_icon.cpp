// Draws the game's icon as a square PNG: a rounded dark tile, a sickly zombie eye with a red
// iris and a slit pupil, and the gaze pointer's ring around it. Every pixel is computed here
// (4 x 4 samples each, for smooth edges), so the file is the same on every machine.
//
// usage: make_icon OUTPUT.png SIZE
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

struct Colour {
    float r, g, b, a;
};

Colour Over(Colour top, Colour below) {
    float a = top.a + below.a * (1 - top.a);
    if (a <= 0) return {0, 0, 0, 0};
    auto mix = [&](float t, float b) { return (t * top.a + b * below.a * (1 - top.a)) / a; };
    return {mix(top.r, below.r), mix(top.g, below.g), mix(top.b, below.b), a};
}

// The colour at a point of the unit square, (0,0) top-left, (1,1) bottom-right.
Colour At(float x, float y) {
    Colour c{0, 0, 0, 0};
    // The tile: a square with rounded corners.
    const float r = 0.18f;
    float qx = std::max(std::abs(x - 0.5f) - (0.5f - r), 0.f);
    float qy = std::max(std::abs(y - 0.5f) - (0.5f - r), 0.f);
    if (qx * qx + qy * qy > r * r) return c;
    float shade = 0.10f + 0.06f * (1 - y);
    c = {shade, shade + 0.03f, shade, 1};

    float dx = x - 0.5f, dy = y - 0.52f;
    float d = std::sqrt(dx * dx + dy * dy);
    // The gaze ring, broken at the four quarters like a sight.
    float angle = std::atan2(dy, dx);
    float gap = std::abs(std::sin(2 * angle));
    if (d > 0.40f && d < 0.44f && gap > 0.18f) c = Over({0.92f, 0.94f, 0.88f, 1}, c);
    // The eye: an almond, the intersection of two circles.
    float upper = std::hypot(dx, dy + 0.30f), lower = std::hypot(dx, dy - 0.30f);
    if (upper < 0.46f && lower < 0.46f) {
        Colour white{0.78f, 0.80f, 0.58f, 1};  // jaundiced
        // Veins: thin dark-red streaks from the corners.
        float vein = std::abs(std::sin(angle * 9 + d * 30));
        if (vein < 0.08f && d > 0.16f) white = {0.60f, 0.18f, 0.14f, 1};
        c = white;
        if (d < 0.15f) c = {0.66f - d * 2.0f, 0.06f, 0.04f, 1};               // the iris
        if (std::abs(dx) < 0.028f && std::abs(dy) < 0.12f) c = {0, 0, 0, 1};  // the slit
        if (std::hypot(dx + 0.05f, dy + 0.05f) < 0.025f) c = Over({1, 1, 1, 0.8f}, c);
    }
    return c;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_icon OUTPUT.png SIZE\n");
        return 2;
    }
    int size = std::atoi(argv[2]);
    if (size < 16 || size > 1024) {
        std::fprintf(stderr, "make_icon: SIZE must be 16..1024\n");
        return 2;
    }
    const int n = 4;
    std::vector<unsigned char> px(size_t(size) * size * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < n; ++sy)
                for (int sx = 0; sx < n; ++sx) {
                    Colour c = At((x + (sx + 0.5f) / n) / size, (y + (sy + 0.5f) / n) / size);
                    r += c.r * c.a;
                    g += c.g * c.a;
                    b += c.b * c.a;
                    a += c.a;
                }
            unsigned char* p = &px[(size_t(y) * size + x) * 4];
            auto byte = [](float v) {
                return (unsigned char)std::lround(std::clamp(v, 0.f, 1.f) * 255);
            };
            p[0] = byte(a > 0 ? r / a : 0);
            p[1] = byte(a > 0 ? g / a : 0);
            p[2] = byte(a > 0 ? b / a : 0);
            p[3] = byte(a / (n * n));
        }
    if (!stbi_write_png(argv[1], size, size, 4, px.data(), size * 4)) {
        std::fprintf(stderr, "make_icon: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
