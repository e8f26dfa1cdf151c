/*
 * Builds a terrain's height grid, answers height queries on it and tracks which terrain is a
 * world's ground. Awake calls Rebuild unless a grid of the right size is already there; Rebuild
 * tries the heightmap image first and falls back to noise. Both sources, like code that supplies
 * its own heights, end in SetHeights, which cleans up the values, sets resolution and grid
 * together and moves the version on. Queries then read that grid, placed by the object's position
 * and the size. OnEnable and OnDisable keep the per-world list whose front Active returns.
 */
#include "engine/terrain/Terrain.h"

#include <stb_image.h>
#include <stb_perlin.h>

#include <algorithm>

#include <climits>
#include <cmath>
#include <cstring>

#include "engine/core/Files.h"
#include "engine/core/PngCheck.h"
#include "engine/core/Registry.h"
#include "engine/core/World.h"

namespace engine {

namespace {

// The world's enabled terrains, in the order they came alive; the first is the ground.
class TerrainSet : public Subsystem {
  public:
    using Subsystem::Subsystem;
    std::vector<Terrain*> terrains;
};

constexpr int kMinResolution = 2;
constexpr int kMaxResolution = 4097;
constexpr double kMaxTerrainSize = 2000;
constexpr size_t kMaxHeightmapBytes = 64u << 20;

int ClampResolution(int n) {
    return std::clamp(n, kMinResolution, kMaxResolution);
}

// Bilinear look-up in a w x h grid at fractional coordinates (clamped to the edges).
float Bilinear(const float* grid, int w, int h, float x, float y) {
    x = std::clamp(x, 0.0f, float(w - 1));
    y = std::clamp(y, 0.0f, float(h - 1));
    // The left column stops at w - 2 so the far edge still has a right neighbour: with w = 5 and x
    // = 4, x0 is 3, x1 is 4 and fx is 1, which gives the last column whole. In a grid one cell
    // wide both columns are 0.
    int x0 = std::min(int(x), std::max(w - 2, 0)), y0 = std::min(int(y), std::max(h - 2, 0));
    int x1 = std::min(x0 + 1, w - 1), y1 = std::min(y0 + 1, h - 1);
    float fx = x - float(x0), fy = y - float(y0);
    float a = grid[size_t(y0) * w + x0], b = grid[size_t(y0) * w + x1];
    float c = grid[size_t(y1) * w + x0], d = grid[size_t(y1) * w + x1];
    return (a * (1 - fx) + b * fx) * (1 - fy) + (c * (1 - fx) + d * fx) * fy;
}

}  // namespace

void FieldTraits<HeightmapAsset>::Read(const nlohmann::json& j, HeightmapAsset& f, FieldReader& r) {
    if (j.is_null()) {
        f.path.clear();
        return;
    }
    // The path is read into a local first, so a value that fails to read leaves the old path as it
    // was.
    std::string path;
    if (ReadAssetPath(j, &path, r)) f.path = std::move(path);
}

void Terrain::Describe(Type<Terrain>& t) {
    // The level is 1000 m across; the navigation build grows with the area.
    t.field("size", &Terrain::size_, Limit{0, kMaxTerrainSize});
    t.field("resolution", &Terrain::resolution_, Limit{kMinResolution, kMaxResolution});
    t.field("heightmap", &Terrain::heightmap);
    t.field("noiseSeed", &Terrain::noiseSeed);
    t.field("noiseScale", &Terrain::noiseScale);
    t.field("noiseOctaves", &Terrain::noiseOctaves, Limit{1, 12});
}

void Terrain::Awake() {
    // Heights set in code before the terrain woke are kept.
    if (heights_.size() != size_t(resolution_) * resolution_ || resolution_ < kMinResolution)
        Rebuild(resolution_);
}

void Terrain::OnEnable() {
    world().Service<TerrainSet>().terrains.push_back(this);
}

void Terrain::OnDisable() {
    if (auto* set = world().FindService<TerrainSet>()) std::erase(set->terrains, this);
}

Terrain* Terrain::Active(World& world) {
    auto* set = world.FindService<TerrainSet>();
    return set && !set->terrains.empty() ? set->terrains.front() : nullptr;
}

// Only the scale changes: the heights stay as they are, so noise made for the old size is
// stretched until the next Rebuild samples it afresh.
void Terrain::SetSize(glm::vec3 size) {
    size_ = size;
    ++version_;
}

void Terrain::SetHeights(int resolution, std::vector<float> heights01) {
    int n = ClampResolution(resolution);
    // Sized for the clamped resolution, so a short list is padded with zeros and a long one is
    // cut: resolution 3 with 7 values gets two zeros at the end.
    heights01.resize(size_t(n) * n, 0.0f);
    // Clamping alone would not stop a NaN, so that is caught first; an infinity also becomes 0,
    // not 1.
    for (float& h : heights01) h = std::isfinite(h) ? std::clamp(h, 0.0f, 1.0f) : 0.0f;
    resolution_ = n;
    heights_ = std::move(heights01);
    ++version_;
}

void Terrain::Rebuild(int resolution) {
    int n = ClampResolution(resolution);
    if (n != resolution && attached())
        Log("terrain: resolution " + std::to_string(resolution) + " out of range, using " +
            std::to_string(n));
    if (heightmap && LoadImage(n)) return;
    MakeNoise(n);
}

bool DecodeHeightmap(std::span<const uint8_t> bytes, int* w, int* h, std::vector<float>* heights01,
                     std::string* why) {
    auto fail = [&](std::string what) {
        if (why) *why = std::move(what);
        return false;
    };
    if (bytes.empty() || bytes.size() > size_t(INT32_MAX)) return fail("not an image");
    if (const char* problem = PngProblem(bytes)) return fail(problem);
    int iw = 0, ih = 0, channels = 0;
    // The header is read first, so a file that claims a vast image costs nothing.
    if (!stbi_info_from_memory(bytes.data(), int(bytes.size()), &iw, &ih, &channels))
        return fail(stbi_failure_reason() ? stbi_failure_reason() : "not an image");
    if (iw <= 0 || ih <= 0 || iw > kMaxResolution || ih > kMaxResolution)
        return fail("the image is " + std::to_string(iw) + " x " + std::to_string(ih) +
                    " pixels; at most " + std::to_string(kMaxResolution) + " a side is read");
    // Asking for one channel turns colour to grey, and stb widens 8-bit samples to 16, 255
    // becoming 65535, so one division serves both depths.
    stbi_us* pixels =
        stbi_load_16_from_memory(bytes.data(), int(bytes.size()), &iw, &ih, &channels, 1);
    if (!pixels) return fail(stbi_failure_reason() ? stbi_failure_reason() : "unknown");
    heights01->resize(size_t(iw) * size_t(ih));
    for (size_t k = 0; k < heights01->size(); ++k) (*heights01)[k] = float(pixels[k]) / 65535.0f;
    stbi_image_free(pixels);
    *w = iw;
    *h = ih;
    return true;
}

bool Terrain::LoadImage(int n) {
    std::string bytes, why;
    std::vector<float> image;
    int w = 0, h = 0;
    if (ReadRegularFile(heightmap.path, kMaxHeightmapBytes, &bytes, &why) != FileRead::Ok ||
        !DecodeHeightmap(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
                         &w, &h, &image, &why)) {
        if (attached())
            Log("terrain: cannot read heightmap \"" + heightmap.path + "\": " + why +
                "; using noise");
        return false;
    }

    // Image column x runs along +x, row y along +z; the grid samples it end to end.
    std::vector<float> grid(size_t(n) * n);
    // Rebuild's clamp makes n at least 2, so n - 1 is not zero. The first and last vertices land
    // on the first and last pixels: for 513 pixels and n = 129, vertex 64 reads column 64 * 512 /
    // 128 = 256.
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            grid[size_t(j) * n + i] =
                Bilinear(image.data(), w, h, float(i) * float(w - 1) / float(n - 1),
                         float(j) * float(h - 1) / float(n - 1));
    SetHeights(n, std::move(grid));
    return true;
}

void Terrain::MakeNoise(int n) {
    // Fractal noise: each octave doubles the frequency and halves the amplitude. stb's seed
    // picks one of 256 tables; the higher bits of the seed shift the sampled slice.
    const int octaves = std::clamp(noiseOctaves, 1, 12);
    const float sliceZ = float(noiseSeed >> 8) * 7.31f + 0.5f;
    std::vector<float> grid(size_t(n) * n);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            // Measured from the terrain's own corner in world units, so moving the object keeps
            // its shape. With size 1000, n = 129 and scale 0.01, i = 64 gives 5.
            float x = float(i) * size_.x / float(n - 1) * noiseScale;
            float z = float(j) * size_.z / float(n - 1) * noiseScale;
            float sum = 0, amplitude = 1, total = 0, frequency = 1;
            for (int o = 0; o < octaves; ++o) {
                sum += amplitude * stb_perlin_noise3_seed(x * frequency, z * frequency,
                                                          sliceZ + float(o) * 3.7f, 0, 0, 0,
                                                          noiseSeed & 255);
                total += amplitude;
                amplitude *= 0.5f;
                frequency *= 2.0f;
            }
            // Dividing by the summed amplitudes (1.875 for four octaves) keeps the range alike for
            // each octave count; any overshoot past 0..1 is clamped by SetHeights.
            grid[size_t(j) * n + i] = 0.5f + 0.5f * sum / total;
        }
    SetHeights(n, std::move(grid));
}

float Terrain::HeightAt(int i, int j) const {
    if (heights_.empty()) return 0;
    i = std::clamp(i, 0, resolution_ - 1);
    j = std::clamp(j, 0, resolution_ - 1);
    return heights_[size_t(j) * resolution_ + i];
}

glm::vec3 Terrain::VertexPosition(int i, int j) const {
    glm::vec3 origin = attached() ? transform().position() : glm::vec3(0);
    float step = resolution_ > 1 ? 1.0f / float(resolution_ - 1) : 0.0f;
    return origin + glm::vec3(float(i) * step * size_.x, HeightAt(i, j) * size_.y,
                              float(j) * step * size_.z);
}

float Terrain::SampleHeight(glm::vec3 p) const {
    glm::vec3 origin = attached() ? transform().position() : glm::vec3(0);
    if (heights_.empty() || resolution_ < kMinResolution) return origin.y;
    // Undoes VertexPosition: 500 units in from the corner of a terrain 1000 wide with 129 vertices
    // gives u = 64. A zero width reads column 0.
    float u = size_.x != 0 ? (p.x - origin.x) / size_.x * float(resolution_ - 1) : 0.0f;
    float v = size_.z != 0 ? (p.z - origin.z) / size_.z * float(resolution_ - 1) : 0.0f;
    // Bilinear casts the coordinates to int, which is undefined for a NaN.
    if (!std::isfinite(u) || !std::isfinite(v)) return origin.y;
    return origin.y + size_.y * Bilinear(heights_.data(), resolution_, resolution_, u, v);
}

}  // namespace engine
