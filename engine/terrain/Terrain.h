// A heightmap ground: a square grid of resolution() x resolution() vertices laid from the
// object's position along +x and +z over size().x by size().z, each vertex size().y times
// its height in 0..1 above the object. Heights come from a grayscale PNG, from seeded noise,
// or from code (SetHeights). The grid ignores the object's rotation and scale.
//
// Scene files write the fields "size", "resolution", "heightmap" ({"asset": "x.png"}),
// "noiseSeed", "noiseScale" and "noiseOctaves".
#pragma once

#include <cstdint>
#include <glm/vec3.hpp>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"

namespace engine {

template <class T>
class Type;
class World;

// A grayscale image under the asset folder, written {"asset": "terrain/hills.png"}.
// Decodes a heightmap PNG (grey or colour, 8 or 16 bits) into
// w x h heights in 0..1, rows first; false with the reason for a damaged or oversized image.
bool DecodeHeightmap(std::span<const uint8_t> bytes, int* w, int* h, std::vector<float>* heights01,
                     std::string* why);

struct HeightmapAsset {
    std::string path;  // resolved full path; empty for none
    explicit operator bool() const { return !path.empty(); }
};

template <>
struct FieldTraits<HeightmapAsset> {
    static const char* Kind() { return "an image {\"asset\": path}"; }
    static void Read(const nlohmann::json& j, HeightmapAsset& f, FieldReader& r);
};

class Terrain : public Component {
  public:
    HeightmapAsset heightmap;  // when set, heights come from this image
    int noiseSeed = 0;         // otherwise from fractal noise with this seed...
    float noiseScale = 0.01f;  // ...at this frequency per world unit...
    int noiseOctaves = 4;      // ...summing this many octaves

    static void Describe(Type<Terrain>& t);

    // World y of the surface under the x, z of `worldPosition` (bilinear between vertices,
    // clamped to the grid's edge outside it).
    float SampleHeight(glm::vec3 worldPosition) const;
    int resolution() const { return resolution_; }  // vertices per side
    glm::vec3 size() const { return size_; }        // width (x), height scale (y), length (z)
    glm::vec3 VertexPosition(int i, int j) const;   // world position of vertex i along x, j along z
    float HeightAt(int i, int j) const;             // 0..1 at a vertex
    const std::vector<float>& heights() const { return heights_; }  // row j along z, column i

    // Replaces the grid (tests, generated ground). `heights01` holds resolution^2 values,
    // row by row along +z, each row along +x; values are clamped to 0..1.
    void SetHeights(int resolution, std::vector<float> heights01);
    void SetSize(glm::vec3 size);
    // Makes the heights again from the image or the noise fields at `resolution` vertices.
    void Rebuild(int resolution);
    // Moves on whenever the heights or the size change, so colliders and meshes rebuild.
    uint32_t version() const { return version_; }

    // The scene's ground: the first enabled terrain on an active object; null when none.
    static Terrain* Active(World& world);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

  private:
    bool LoadImage(int resolution);
    void MakeNoise(int resolution);

    glm::vec3 size_{1000, 600, 1000};
    int resolution_ = 129;
    std::vector<float> heights_;
    uint32_t version_ = 0;
};

}  // namespace engine
