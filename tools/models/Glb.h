// The model tool's geometry and its glTF 2.0 binary writer: shapes are added to a mesh in the
// model's own frame (+Y up, +Z forward, metres), each with the material it is drawn with; a
// model is a node tree with meshes, materials, embedded PNG textures and at most one skin.
// Writing is deterministic: the JSON chunk has sorted keys and every number comes from the
// same code on every run.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <string>
#include <vector>

namespace models {

struct Vertex {
    glm::vec3 p{0}, n{0, 1, 0};
    glm::vec2 uv{0};
    std::array<uint8_t, 4> joints{0, 0, 0, 0};
    std::array<float, 4> weights{1, 0, 0, 0};
};

struct Primitive {
    int material = 0;
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;  // triangles, counter-clockwise seen from outside
};

// How a shape's natural coordinates (metres along its surface) become texture coordinates:
// repeated every `repeat` metres, or squeezed into one rectangle of an atlas (u0, v0, u1, v1).
// Or, for a picture of `count` surfaces stacked top to bottom, repeated every `repeat` metres
// across and squeezed into strip `index` up the shape (one material for several surfaces).
struct UvMap {
    float repeat = 1;
    bool atlas = false;
    glm::vec4 rect{0, 0, 1, 1};
    bool strip = false;
    static UvMap Repeat(float metres) { return {metres, false, {0, 0, 1, 1}, false}; }
    static UvMap Tile(int column, int row, int columns = 2, int rows = 2);
    static UvMap Strip(int index, int count, float metres);
};

// Where a newly added shape's vertices start, so a caller can weigh or move them afterwards.
struct Range {
    size_t primitive, first, end;
};

class Mesh {
  public:
    std::string name;
    std::vector<Primitive> primitives;  // one per material

    // A box centred at `centre` with half sizes `half`, turned by `turn`.
    Range Box(int material, glm::vec3 centre, glm::vec3 half, UvMap uv,
              const glm::mat4& turn = glm::mat4(1));
    // A surface of revolution about the local y axis: profile points (radius, y) from bottom to
    // top, `segments` round, radii scaled by (sx, sz) for oval sections, placed by `place`.
    // Ends whose radius is not zero are closed with flat caps when `caps` is true.
    Range Lathe(int material, const std::vector<glm::vec2>& profile, int segments, UvMap uv,
                const glm::mat4& place = glm::mat4(1), float sx = 1, float sz = 1,
                bool caps = true);
    // A lathe whose axis runs from `a` to `b` (the profile's y is 0 at a and |b - a| at b).
    Range Tube(int material, glm::vec3 a, glm::vec3 b, const std::vector<glm::vec2>& profile,
               int segments, UvMap uv, float sx = 1, float sz = 1, bool caps = true);
    // An ellipsoid of radii `r` about `centre`.
    Range Ellipsoid(int material, glm::vec3 centre, glm::vec3 r, int segments, int rings, UvMap uv,
                    const glm::mat4& turn = glm::mat4(1));
    // A convex polygon in the xy plane (counter-clockwise seen from +z) pushed from z0 to z1,
    // placed by `place`.
    Range Prism(int material, const std::vector<glm::vec2>& polygon, float z0, float z1, UvMap uv,
                const glm::mat4& place = glm::mat4(1));

    // Moves every vertex of a range by f (positions; normals are made again).
    void Displace(const Range& r, const std::function<glm::vec3(glm::vec3)>& f);
    // Smooth normals over a range, averaged where vertices share a position.
    void SmoothNormals(const Range& r);
    void Weigh(const Range& r, const std::function<void(Vertex&)>& f);
    size_t Triangles() const;

  private:
    Primitive& Of(int material);
    Range Begin(int material);
    // Closes a shape's range at the end of its primitive, then smooths and maps it.
    void Finish(Range& r, const UvMap& uv, bool smooth);
    // Turns the natural coordinates of the range's vertices into texture coordinates.
    void MapUv(const Range& r, const UvMap& uv);
};

struct Texture {
    std::string name;
    std::vector<uint8_t> png;
};

struct Material {
    std::string name;
    glm::vec4 color{1, 1, 1, 1};
    int texture = -1;  // base colour texture
    float metallic = 0, roughness = 0.85f;
    glm::vec3 emissive{0};
    int emissiveTexture = -1;
    bool blend = false;  // alpha blended (glass)
    bool doubleSided = false;
};

struct Node {
    std::string name;
    glm::vec3 t{0};
    glm::quat r{1, 0, 0, 0};
    glm::vec3 s{1};
    int mesh = -1;
    int skin = -1;
    std::vector<int> children;
};

struct Skin {
    std::string name;
    std::vector<int> joints;  // node indices; a vertex's joint numbers index this list
    int skeleton = -1;
};

struct Model {
    std::string name;
    std::vector<Node> nodes;
    std::vector<int> roots;
    std::vector<Mesh> meshes;
    std::vector<Material> materials;
    std::vector<Texture> textures;
    std::vector<Skin> skins;

    int AddNode(Node n, int parent = -1);
    int AddMesh(Mesh m);
    int AddTexture(std::string name, std::vector<uint8_t> png);
    int AddMaterial(Material m);
    glm::mat4 WorldOf(int node) const;
    size_t Triangles() const;
};

// The whole .glb file.
std::vector<uint8_t> WriteGlb(const Model& model);

// Euler degrees as the scene files write them (z first, then x, then y).
glm::quat Euler(float x, float y, float z);

}  // namespace models
