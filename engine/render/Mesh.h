// Triangle meshes in the game's own frame (+Y up, +X right, +Z forward) and the procedural
// shapes the scenes are built from. A MeshFilter says which shape an object has; its
// MeshRenderer says with which materials it is drawn. Shapes are unit-sized like the usual
// editor primitives (a 1 x 1 x 1 box, a sphere of diameter 1, a capsule and a cylinder 1 wide
// and 2 tall, a 10 x 10 plane facing up, a 1 x 1 quad facing -Z) and take their size from the
// object's scale.
#pragma once

#include <atomic>
#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <memory>
#include <vector>

#include "engine/core/Registry.h"
#include "engine/render/Material.h"

namespace engine {

struct MeshVertex {
    glm::vec3 position;
    glm::vec3 normal;
    glm::vec2 uv;
    glm::vec4 tangent{1, 0, 0, 1};  // xyz along +u, w the sign of the bitangent
    // Skinned meshes: up to four joints of the body's palette and how much each moves the
    // vertex (weights sum to 1). A jointed part that follows one bone has weight 1 on it.
    glm::vec4 joints{0.f};
    glm::vec4 weights{0.f};
};

// A range of a mesh's triangles drawn with one material.
struct SubMesh {
    uint32_t firstIndex = 0;
    uint32_t indexCount = 0;
};

struct Mesh {
    std::vector<MeshVertex> vertices;
    std::vector<uint32_t> indices;   // triangles, counter-clockwise seen from outside
    std::vector<SubMesh> subMeshes;  // empty: one range of every index
    uint64_t id = NextId();          // the renderer's cache key; a new id for new contents
    glm::vec3 boundsMin{0.f}, boundsMax{0.f};
    bool skinned = false;  // vertices are placed by a joint palette, not by one model matrix
    // A coarser copy drawn instead when the mesh is far (see kLodDistance); null when none. A
    // copy may have a coarser copy of its own, for twice the distance.
    std::shared_ptr<const Mesh> lod;

    size_t triangleCount() const { return indices.size() / 3; }
    void ComputeBounds();
    static uint64_t NextId();
};

// A mesh with a coarser copy is drawn with it beyond this many times its bounding radius
// (half its bounds' diagonal, scaled): a body 1.8 tall changes at about 15 units, and to the
// copy's own coarser copy at about 30.
inline constexpr float kLodDistance = 15.f;

// The copy of `mesh` drawn at `distance` from the eye for a bounding radius of `radius`: the
// mesh itself within kLodDistance radii, each coarser copy from twice the distance of the one
// before; `bias` scales those distances (a lower quality level changes nearer).
inline const std::shared_ptr<const Mesh>& LodAt(const std::shared_ptr<const Mesh>& mesh,
                                                float distance, float radius, float bias = 1.f) {
    const std::shared_ptr<const Mesh>* m = &mesh;
    for (float reach = kLodDistance * radius * bias; (*m)->lod && distance > reach; reach *= 2)
        m = &(*m)->lod;
    return *m;
}

// A coarser copy of a detailed mesh for far views, made by merging the vertices that fall in
// one cell of a grid (and face the same way, and follow the same joint), the cells grown until
// at most `keep` of the triangles remain, but never coarser than `coarsest` cells along the
// mesh's longest side; null when no grid keeps its shape that well or the mesh is small (under
// 300 triangles).
std::shared_ptr<Mesh> MakeLod(const Mesh& mesh, float keep = 0.5f, int coarsest = 11);
// The chain of coarser copies of `mesh` for its `lod`: a copy, then a copy of that copy, as
// long as each can be made, at most `levels` of them.
std::shared_ptr<const Mesh> MakeLods(const Mesh& mesh, int levels = 2);

enum class MeshKind { None, Box, Sphere, Capsule, Cylinder, Plane, Quad, Terrain };

template <>
struct FieldTraits<MeshKind> {
    static const char* Kind() {
        return "\"Box\", \"Sphere\", \"Capsule\", \"Cylinder\", \"Plane\", \"Quad\" or \"Terrain\"";
    }
    static void Read(const nlohmann::json& j, MeshKind& f, FieldReader& r);
};

// The shared unit mesh of a procedural shape (built once per process, never changed).
std::shared_ptr<const Mesh> PrimitiveMesh(MeshKind kind);
// A unit capsule at a chosen detail (the bodies' limbs use a coarse one).
std::shared_ptr<const Mesh> MakeCapsuleMesh(int slices, int stacksPerCap);

// The mesh of an object: a procedural shape, the active terrain, or a mesh made in code.
class MeshFilter : public Component {
  public:
    MeshKind mesh = MeshKind::Box;
    std::shared_ptr<const Mesh> customMesh;  // drawn instead of `mesh` when set

    static void Describe(Type<MeshFilter>& t) { t.field("mesh", &MeshFilter::mesh); }
    // What is drawn now; null for MeshKind::None (and for the terrain, which the renderer
    // builds from the active terrain itself).
    std::shared_ptr<const Mesh> sharedMesh() const;
};

enum class ShadowCasting { Off, On };

// Draws its object's MeshFilter with its materials (one per sub-mesh; our meshes have one,
// so the first counts and the others are kept for the scene's sake).
class MeshRenderer : public Component {
  public:
    std::vector<MaterialRef> materials;
    bool castShadows = true;
    bool receiveShadows = true;

    static void Describe(Type<MeshRenderer>& t);

    // The shared material of the first slot; null when there is none.
    MaterialRef sharedMaterial() const { return materials.empty() ? nullptr : materials[0]; }
    void SetSharedMaterial(MaterialRef m);
    // This renderer's own copy of the first material, made on first use; changes to it leave
    // the shared asset and other renderers alone. No material is a fault of the scene data.
    Material& material() { return materialAt(0); }
    // The own copy of slot `index` (a slot beyond the list is a fault of the scene data).
    Material& materialAt(size_t index);
    // Gives the renderer this material in the first slot, as its own (no copy made).
    void SetMaterial(MaterialRef m);

    void OnEnable() override;
    void OnDisable() override;

  private:
    std::vector<bool> owned_;  // slots that already hold this renderer's own copy
};

}  // namespace engine
