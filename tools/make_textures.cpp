// Writes the game's few pictures as PNG files, drawn here in code with one fixed seed, so every
// run makes the same bytes and no picture comes from anywhere else:
//   textures/screen.png   the base's monitor: lines of green text on a dark screen with scan
//                         lines, repeating top to bottom so it scrolls without a seam
//   textures/water.png    ripples for the farm pond, repeating both ways
//   ui/raindrop.png       the rain icon of the player's view, white on transparent
//   ui/reticle-ring.png   the gaze's dwell indicator: a white ring on transparent
//
// usage: make_textures ASSETS_DIR
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Picture {
    int w, h;
    std::vector<uint8_t> rgba;
    Picture(int w, int h) : w(w), h(h), rgba(size_t(w) * size_t(h) * 4, 0) {}
    void Set(int x, int y, double r, double g, double b, double a = 1) {
        uint8_t* p = &rgba[(size_t(y) * size_t(w) + size_t(x)) * 4];
        const double c[4] = {r, g, b, a};
        for (int i = 0; i < 4; ++i) p[i] = uint8_t(std::lround(std::clamp(c[i], 0.0, 1.0) * 255));
    }
};

// A small deterministic generator (xorshift), as the sound tool's.
class Noise {
  public:
    explicit Noise(uint64_t seed) : s_(seed ? seed : 1) {}
    double Value() {  // 0..1
        s_ ^= s_ << 13;
        s_ ^= s_ >> 7;
        s_ ^= s_ << 17;
        return double(s_ >> 11) / double(1ull << 53);
    }

  private:
    uint64_t s_;
};

Picture Screen() {
    Picture p(128, 128);
    Noise n(7);
    // Rows of "words": runs of lit cells of random lengths, 8 pixels a row.
    std::vector<std::vector<bool>> lit(16, std::vector<bool>(32, false));
    for (auto& row : lit) {
        int x = 1 + int(n.Value() * 3);
        int end = 8 + int(n.Value() * 24);
        while (x < end && x < 31) {
            int word = 2 + int(n.Value() * 5);
            for (int k = 0; k < word && x < 31; ++k) row[size_t(x++)] = true;
            x += 1;
        }
    }
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            bool on = lit[size_t(y / 8)][size_t(x / 4)] && y % 8 >= 2 && y % 8 <= 5 && x % 4 != 3;
            double scan = 0.75 + 0.25 * std::cos(2 * kPi * y / 4.0);
            double g = (on ? 0.95 : 0.08) * scan;
            p.Set(x, y, g * 0.25, g, g * 0.35);
        }
    return p;
}

Picture Water() {
    Picture p(128, 128);
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            double u = 2 * kPi * x / p.w, v = 2 * kPi * y / p.h;
            // Whole waves across the tile, so it repeats both ways.
            double r = std::sin(3 * u + std::sin(2 * v)) + std::sin(5 * v - 2 * u) +
                       0.5 * std::sin(7 * u + 4 * v);
            double k = 0.5 + 0.2 * r;
            p.Set(x, y, 0.25 * k, 0.45 * k, 0.6 * k + 0.2);
        }
    return p;
}

// A drop: a circle below and a point above, filled white, its edge smoothed.
Picture RainDrop() {
    Picture p(64, 64);
    const double cx = 32, cy = 40, r = 16;
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            double px = x + 0.5, py = y + 0.5;
            double dx = px - cx, dy = py - cy;
            double inside = r - std::sqrt(dx * dx + dy * dy);  // the round bottom
            if (py < cy) {
                // The point: a cone from the circle's sides to (cx, 6).
                double t = (cy - py) / (cy - 6);
                double half = r * (1 - t);
                inside = std::max(inside, std::min(half - std::fabs(dx), (py - 6) * 0.6));
            }
            double a = std::clamp(inside + 0.5, 0.0, 1.0);
            p.Set(x, y, 1, 1, 1, a);
        }
    return p;
}

// A ring, as every headset's gaze reticle is: white between two circles, both edges smoothed.
Picture ReticleRing() {
    Picture p(64, 64);
    const double c = 32, outer = 30, inner = 21;
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            const double d = std::hypot(x + 0.5 - c, y + 0.5 - c);
            const double inside = std::min(outer - d, d - inner);
            p.Set(x, y, 1, 1, 1, std::clamp(inside + 0.5, 0.0, 1.0));
        }
    return p;
}

bool Write(const std::filesystem::path& path, const Picture& p) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    return stbi_write_png(path.string().c_str(), p.w, p.h, 4, p.rgba.data(), p.w * 4) != 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_textures ASSETS_DIR\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    struct Out {
        const char* path;
        Picture picture;
    };
    const Out outs[] = {
        {"textures/screen.png", Screen()},
        {"textures/water.png", Water()},
        {"ui/raindrop.png", RainDrop()},
        {"ui/reticle-ring.png", ReticleRing()},
    };
    for (const Out& o : outs)
        if (!Write(dir / o.path, o.picture)) {
            std::fprintf(stderr, "make_textures: cannot write %s\n",
                         (dir / o.path).string().c_str());
            return 1;
        }
    std::printf("make_textures: %zu pictures in %s\n", std::size(outs), dir.string().c_str());
    return 0;
}
