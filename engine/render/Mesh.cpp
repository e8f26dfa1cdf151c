/*
 * Generates the built-in shapes, derives coarser copies of meshes for distant drawing, and manages
 * which materials a renderer may change. The shapes are composed from a small builder and a few
 * profile helpers, then kept for the life of the process and handed out as shared const meshes.
 * Coarser copies come from merging nearby vertices on ever larger grids until few enough triangles
 * remain, and can be chained, each made from the one before. A renderer starts with shared
 * materials and copies one the first time it is asked for a changeable reference.
 */
#include "engine/render/Mesh.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <glm/geometric.hpp>
#include <unordered_map>

#include "engine/core/World.h"
#include "engine/render/NamedValue.h"
#include "engine/render/RenderScene.h"

namespace engine {

namespace {

constexpr float kPi = 3.14159265358979f;

// Builds meshes triangle by triangle; each triangle is wound counter-clockwise about its
// vertices' normals, so the shape builders need not track winding themselves.
struct MeshBuilder {
    Mesh mesh;
    uint32_t Vertex(glm::vec3 p, glm::vec3 n, glm::vec2 uv) {
        mesh.vertices.push_back({p, n, uv});
        return uint32_t(mesh.vertices.size() - 1);
    }
    void Triangle(uint32_t a, uint32_t b, uint32_t c) {
        const auto& v = mesh.vertices;
        glm::vec3 face = glm::cross(v[b].position - v[a].position, v[c].position - v[a].position);
        // A negative dot product means the face points against its normals, so two corners are
        // swapped. With corners (0,0,0), (1,0,0), (0,1,0) the cross product is (0,0,1); normals of
        // (0,0,-1) give -3, and the order becomes a, c, b.
        if (glm::dot(face, v[a].normal + v[b].normal + v[c].normal) < 0) std::swap(b, c);
        mesh.indices.insert(mesh.indices.end(), {a, b, c});
    }
    // The corners must go round the outline in either direction, since the split runs along the
    // a-c diagonal.
    void Quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        Triangle(a, b, c);
        Triangle(a, c, d);
    }
    std::shared_ptr<const Mesh> Done() {
        // Bounds must be taken before the move, which empties the builder; it is not meant to be
        // used afterwards.
        mesh.ComputeBounds();
        return std::make_shared<const Mesh>(std::move(mesh));
    }
};

// A cube of side 1 about the origin. Each face has four vertices of its own, 24 in all, because a
// shared corner could hold only one normal and the edges would shade as if rounded.
std::shared_ptr<const Mesh> MakeBox() {
    MeshBuilder b;
    const glm::vec3 normals[6] = {{1, 0, 0},  {-1, 0, 0}, {0, 1, 0},
                                  {0, -1, 0}, {0, 0, 1},  {0, 0, -1}};
    for (glm::vec3 n : normals) {
        // Picks an axis lying in the face: X for top and bottom, Y for the sides. For n = (1,0,0),
        // u is (0,1,0) and v is (0,0,1), so corner (0,0) lands at (0.5, -0.5, -0.5).
        glm::vec3 u = std::abs(n.y) > 0.5f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
        glm::vec3 v = glm::cross(n, u);
        uint32_t i[4];
        const glm::vec2 corner[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int k = 0; k < 4; ++k)
            i[k] = b.Vertex(n * 0.5f + u * (corner[k].x - 0.5f) + v * (corner[k].y - 0.5f), n,
                            corner[k]);
        b.Quad(i[0], i[1], i[2], i[3]);
    }
    return b.Done();
}

// A surface of revolution about +Y from a profile of (radius, height, normal in the xy plane).
struct ProfilePoint {
    float radius, y;
    glm::vec2 normal;
};

// Lays one row of vertices per profile point and joins neighbouring rows. The profile needs at
// least two points, as the texture coordinate divides by its size less one. Each row has slices +
// 1 vertices: the last sits where the first does but has texture coordinate 1 instead of 0, so the
// image does not run backwards across the seam.
void Lathe(MeshBuilder& b, const std::vector<ProfilePoint>& profile, int slices) {
    // Indices start from here, so the surface can be added to a builder that already holds other
    // parts.
    uint32_t base = uint32_t(b.mesh.vertices.size());
    for (size_t i = 0; i < profile.size(); ++i)
        for (int s = 0; s <= slices; ++s) {
            float a = 2 * kPi * float(s) / float(slices);
            float c = std::cos(a), sn = std::sin(a);
            const ProfilePoint& p = profile[i];
            b.Vertex({p.radius * c, p.y, p.radius * sn},
                     glm::normalize(glm::vec3(p.normal.x * c, p.normal.y, p.normal.x * sn)),
                     {float(s) / float(slices), float(i) / float(profile.size() - 1)});
        }
    uint32_t row = uint32_t(slices + 1);
    for (size_t i = 0; i + 1 < profile.size(); ++i)
        for (int s = 0; s < slices; ++s) {
            uint32_t a = base + uint32_t(i) * row + uint32_t(s);
            // Rows at the poles collapse to a point; skip their degenerate halves.
            if (profile[i].radius > 1e-6f) b.Triangle(a, a + 1, a + row + 1);
            if (profile[i + 1].radius > 1e-6f) b.Triangle(a, a + row + 1, a + row);
        }
}

// Has its own rim vertices rather than reusing the side's, so a cap stays flat-shaded with a sharp
// edge. The sign of ny decides which way it faces, as the builder winds triangles to match.
void Disc(MeshBuilder& b, float y, float radius, float ny, int slices) {
    uint32_t centre = b.Vertex({0, y, 0}, {0, ny, 0}, {0.5f, 0.5f});
    uint32_t first = uint32_t(b.mesh.vertices.size());
    for (int s = 0; s <= slices; ++s) {
        float a = 2 * kPi * float(s) / float(slices);
        b.Vertex({radius * std::cos(a), y, radius * std::sin(a)}, {0, ny, 0},
                 {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
    }
    for (int s = 0; s < slices; ++s)
        b.Triangle(centre, first + uint32_t(s), first + uint32_t(s) + 1);
}

// Half a sphere's profile from the pole down (top) or from the equator down (bottom).
void Hemisphere(std::vector<ProfilePoint>& out, float radius, float centreY, bool top, int stacks) {
    // Yields stacks + 1 points, both ends included. In the top half with 6 stacks, i = 3 is
    // latitude 45 degrees: with radius 0.5 the ring is about 0.354 wide from the axis and 0.354
    // above the centre.
    for (int i = 0; i <= stacks; ++i) {
        float t = float(i) / float(stacks);
        float a = top ? (kPi / 2) * (1 - t) : -(kPi / 2) * t;  // latitude
        out.push_back(
            {radius * std::cos(a), centreY + radius * std::sin(a), {std::cos(a), std::sin(a)}});
    }
}

std::shared_ptr<const Mesh> MakeSphere() {
    MeshBuilder b;
    std::vector<ProfilePoint> p;
    Hemisphere(p, 0.5f, 0, true, 8);
    // Both halves contain the equator; dropping one copy avoids a band of zero height. That leaves
    // 8 + 9 = 17 rows.
    p.pop_back();
    Hemisphere(p, 0.5f, 0, false, 8);
    Lathe(b, p, 24);
    return b.Done();
}

}  // namespace

std::shared_ptr<const Mesh> MakeCapsuleMesh(int slices, int stacksPerCap) {
    MeshBuilder b;
    std::vector<ProfilePoint> p;
    // Here both equator rows are kept, at y = 0.5 and y = -0.5: the band the lathe puts between
    // them is the capsule's straight side. The whole is 2 tall and 1 across.
    Hemisphere(p, 0.5f, 0.5f, true, stacksPerCap);
    Hemisphere(p, 0.5f, -0.5f, false, stacksPerCap);
    Lathe(b, p, slices);
    return b.Done();
}

namespace {

std::shared_ptr<const Mesh> MakeCapsule() {
    return MakeCapsuleMesh(16, 6);
}

std::shared_ptr<const Mesh> MakeCylinder() {
    MeshBuilder b;
    Lathe(b, {{0.5f, 1.f, {1, 0}}, {0.5f, -1.f, {1, 0}}}, 20);
    Disc(b, 1.f, 0.5f, 1.f, 20);
    Disc(b, -1.f, 0.5f, -1.f, 20);
    return b.Done();
}

std::shared_ptr<const Mesh> MakePlane() {
    MeshBuilder b;
    const int n = 10;
    for (int z = 0; z <= n; ++z)
        for (int x = 0; x <= n; ++x)
            b.Vertex({-5.f + float(x), 0, -5.f + float(z)}, {0, 1, 0},
                     {float(x) / n, float(z) / n});
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x) {
            // Rows are n + 1 = 11 vertices long. For x = 2, z = 1 this is 13, and the square's
            // corners are 13, 14, 25 and 24.
            uint32_t a = uint32_t(z * (n + 1) + x);
            b.Quad(a, a + 1, a + n + 2, a + n + 1);
        }
    return b.Done();
}

std::shared_ptr<const Mesh> MakeQuad() {
    MeshBuilder b;
    // The quad faces -Z, so the builder reverses the order of the corners given below.
    glm::vec3 n(0, 0, -1);
    uint32_t i0 = b.Vertex({-0.5f, -0.5f, 0}, n, {0, 0});
    uint32_t i1 = b.Vertex({0.5f, -0.5f, 0}, n, {1, 0});
    uint32_t i2 = b.Vertex({0.5f, 0.5f, 0}, n, {1, 1});
    uint32_t i3 = b.Vertex({-0.5f, 0.5f, 0}, n, {0, 1});
    b.Quad(i0, i1, i2, i3);
    return b.Done();
}

}  // namespace

uint64_t Mesh::NextId() {
    // Atomic because meshes may be made on several threads; one counter serves the whole process,
    // starting at 1.
    static std::atomic<uint64_t> next{1};
    return next++;
}

// Makes a reduced copy by merging the vertices that share a grid cell, or returns null if the mesh
// has under 300 triangles, has no finite size, or no permitted grid brings it down to `keep` times
// its triangle count. A null result means there is no coarser copy, not an error.
std::shared_ptr<Mesh> MakeLod(const Mesh& mesh, float keep, int coarsest) {
    if (mesh.triangleCount() < 300) return nullptr;
    const glm::vec3 extent = mesh.boundsMax - mesh.boundsMin;
    // The small floor keeps the cell size above zero when all vertices lie at one point.
    const float longest = std::max({extent.x, extent.y, extent.z, 1e-6f});
    if (!std::isfinite(longest)) return nullptr;  // wider than a float spans: no cells to count
    // Which primitive (sub-mesh) each vertex belongs to: cells never join two materials.
    std::vector<uint32_t> rangeOf(mesh.vertices.size(), 0);
    for (size_t r = 0; r < mesh.subMeshes.size(); ++r)
        for (uint32_t k = 0; k < mesh.subMeshes[r].indexCount; ++k)
            rangeOf[mesh.indices[mesh.subMeshes[r].firstIndex + k]] = uint32_t(r);
    // Goes from fine to coarse and stops at the first grid that meets the target, so no more
    // detail is lost than needed. With `coarsest` 9 the grids of 7 and 6 cells are not tried.
    for (float cells : {40.f, 32.f, 24.f, 18.f, 14.f, 11.f, 9.f, 7.f, 6.f}) {
        if (cells < float(coarsest)) break;
        const float cell = longest / cells;
        struct Key {
            // Being in the same cell is not enough to merge. `facing` keeps the two sides of a
            // thin wall apart, and `joint` keeps vertices led by different bones from being joined
            // and stretched when the mesh is posed.
            int x, y, z, facing, joint;
            uint32_t range;
            bool operator==(const Key& o) const {
                return x == o.x && y == o.y && z == o.z && facing == o.facing && joint == o.joint &&
                       range == o.range;
            }
        };
        struct KeyHash {
            // Collisions cost only time, since the map still compares whole keys. Any field added
            // to the key must go into the comparison too.
            size_t operator()(const Key& k) const {
                size_t h =
                    size_t(k.x) * 73856093u ^ size_t(k.y) * 19349663u ^ size_t(k.z) * 83492791u;
                return h ^ (size_t(k.facing) << 3) ^ (size_t(k.joint) << 7) ^
                       (size_t(k.range) << 13);
            }
        };
        std::unordered_map<Key, uint32_t, KeyHash> merged;
        auto lod = std::make_shared<Mesh>();
        lod->skinned = mesh.skinned;
        std::vector<uint32_t> remap(mesh.vertices.size());
        std::vector<float> count;
        for (size_t i = 0; i < mesh.vertices.size(); ++i) {
            const MeshVertex& v = mesh.vertices[i];
            glm::vec3 c = glm::floor((v.position - mesh.boundsMin) / cell);
            glm::vec3 a = glm::abs(v.normal);
            // Sorts normals into six directions by their largest component, ties going to x, then
            // y. A normal of (0.1, -0.9, 0.2) has axis 1 and a negative sign, giving 3.
            int axis = a.x >= a.y && a.x >= a.z ? 0 : a.y >= a.z ? 1 : 2;
            int facing = axis * 2 + (v.normal[axis] < 0 ? 1 : 0);
            int joint = 0;
            // Finds the joint with the greatest weight; on a tie the earlier slot stays.
            if (mesh.skinned)
                for (int k = 1; k < 4; ++k)
                    if (v.weights[k] > v.weights[joint]) joint = k;
            Key key{int(c.x),  int(c.y), int(c.z), facing, mesh.skinned ? int(v.joints[joint]) : 0,
                    rangeOf[i]};
            // The proposed index is the next free slot, used only if the key is new; otherwise
            // `it` points at the vertex already standing for this cell.
            auto [it, fresh] = merged.emplace(key, uint32_t(lod->vertices.size()));
            if (fresh) {
                // The first member is copied whole, so its texture coordinates and skin weights
                // stand for the cell; later members alter only position and normal.
                lod->vertices.push_back(v);
                count.push_back(1);
            } else {  // the cell's vertex moves to the mean of its members
                MeshVertex& m = lod->vertices[it->second];
                float& n = count[it->second];
                // A running mean: members at 0, 1 and 2 give 0, then 0.5, then 1. Normals are just
                // summed and brought to unit length after the loop.
                m.position = (m.position * n + v.position) / (n + 1);
                m.normal += v.normal;
                n += 1;
            }
            remap[i] = it->second;
        }
        for (MeshVertex& v : lod->vertices) {
            float len = glm::length(v.normal);
            // Normals that sum to nearly nothing would divide by zero, so they become straight up.
            v.normal = len > 1e-6f ? v.normal / len : glm::vec3(0, 1, 0);
        }
        const std::vector<SubMesh> ranges =
            mesh.subMeshes.empty() ? std::vector<SubMesh>{{0, uint32_t(mesh.indices.size())}}
                                   : mesh.subMeshes;
        for (const SubMesh& r : ranges) {
            SubMesh out{uint32_t(lod->indices.size()), 0};
            // The bound drops an incomplete triangle at the end of a range.
            for (uint32_t k = r.firstIndex; k + 2 < r.firstIndex + r.indexCount; k += 3) {
                uint32_t a = remap[mesh.indices[k]], b = remap[mesh.indices[k + 1]],
                         c = remap[mesh.indices[k + 2]];
                // A triangle with two corners merged into one vertex has no area; leaving these
                // out is what lowers the count.
                if (a == b || b == c || a == c) continue;
                lod->indices.insert(lod->indices.end(), {a, b, c});
            }
            out.indexCount = uint32_t(lod->indices.size()) - out.firstIndex;
            // Added even when no triangle survived, so sub-mesh numbers still match those of the
            // source.
            lod->subMeshes.push_back(out);
        }
        // A source without sub-meshes was treated as one range; its copy goes back to having none.
        if (mesh.subMeshes.empty()) lod->subMeshes.clear();
        if (float(lod->triangleCount()) <= keep * float(mesh.triangleCount())) {
            // Drawn in the same place as the detailed mesh: the same bounds.
            lod->boundsMin = mesh.boundsMin;
            lod->boundsMax = mesh.boundsMax;
            return lod;
        }
    }
    return nullptr;
}

// Builds a chain linked through `lod`, ending early when a copy cannot be reduced further. With
// levels = 3 the loop runs twice, adding a second and a third copy behind the first.
std::shared_ptr<const Mesh> MakeLods(const Mesh& mesh, int levels) {
    if (levels < 1) return nullptr;
    std::shared_ptr<Mesh> lod = MakeLod(mesh);
    // A copy of a copy is seen from twice as far: its grid may be coarser.
    for (std::shared_ptr<Mesh> m = lod; m && --levels > 0;
         m = std::const_pointer_cast<Mesh>(m->lod))
        m->lod = MakeLod(*m, 0.5f, 6);
    return lod;
}

void Mesh::ComputeBounds() {
    // An empty mesh keeps the bounds it had.
    if (vertices.empty()) return;
    // Starting from a real vertex and not from zero keeps the origin out of the bounds of a mesh
    // that lies away from it.
    boundsMin = boundsMax = vertices[0].position;
    for (auto& v : vertices) {
        boundsMin = glm::min(boundsMin, v.position);
        boundsMax = glm::max(boundsMax, v.position);
    }
}

// The first call builds all six shapes, whichever is asked for. Kinds without a built-in shape,
// such as None and Terrain, give null, so callers must check.
std::shared_ptr<const Mesh> PrimitiveMesh(MeshKind kind) {
    // Built once and never changed, so worlds side by side share them safely.
    static const std::shared_ptr<const Mesh> box = MakeBox(), sphere = MakeSphere(),
                                             capsule = MakeCapsule(), cylinder = MakeCylinder(),
                                             plane = MakePlane(), quad = MakeQuad();
    switch (kind) {
        case MeshKind::Box:
            return box;
        case MeshKind::Sphere:
            return sphere;
        case MeshKind::Capsule:
            return capsule;
        case MeshKind::Cylinder:
            return cylinder;
        case MeshKind::Plane:
            return plane;
        case MeshKind::Quad:
            return quad;
        default:
            return nullptr;
    }
}

void FieldTraits<MeshKind>::Read(const nlohmann::json& j, MeshKind& f, FieldReader& r) {
    render_detail::ReadNamed(j, f, r,
                             {{"None", MeshKind::None},
                              {"Box", MeshKind::Box},
                              {"Sphere", MeshKind::Sphere},
                              {"Capsule", MeshKind::Capsule},
                              {"Cylinder", MeshKind::Cylinder},
                              {"Plane", MeshKind::Plane},
                              {"Quad", MeshKind::Quad},
                              {"Terrain", MeshKind::Terrain}});
}

std::shared_ptr<const Mesh> MeshFilter::sharedMesh() const {
    // A custom mesh takes precedence over the named kind.
    return customMesh ? customMesh : PrimitiveMesh(mesh);
}

void MeshRenderer::Describe(Type<MeshRenderer>& t) {
    t.field("materials", &MeshRenderer::materials);
    t.field("castShadows", &MeshRenderer::castShadows);
    t.field("receiveShadows", &MeshRenderer::receiveShadows);
}

void MeshRenderer::SetSharedMaterial(MaterialRef m) {
    if (materials.empty())
        materials.push_back(std::move(m));
    else
        materials[0] = std::move(m);
    // The new material may be in use elsewhere, so the slot loses its owned mark and the next
    // materialAt copies it before any change.
    if (!owned_.empty()) owned_[0] = false;
}

void MeshRenderer::SetMaterial(MaterialRef m) {
    SetSharedMaterial(std::move(m));
    owned_.resize(materials.size(), false);
    // Marks the given material as the renderer's own, so materialAt will hand out this very object
    // without copying. This must follow SetSharedMaterial, which clears the mark.
    owned_[0] = true;
}

// Copies on first use: the first call for a slot replaces the shared material with a private copy,
// and later calls return that same copy. Throws if the slot is absent or null.
Material& MeshRenderer::materialAt(size_t index) {
    if (index >= materials.size() || !materials[index])
        throw SceneFault("no material " + std::to_string(index) + " on the renderer of \"" +
                         gameObject().path() + "\"");
    // The marks may be fewer than the materials, for example after a scene filled the list; added
    // ones start as not owned, which leads to a copy.
    owned_.resize(materials.size(), false);
    if (!owned_[index]) {
        materials[index] = std::make_shared<Material>(*materials[index]);
        owned_[index] = true;
    }
    return *materials[index];
}

void MeshRenderer::OnEnable() {
    world().Service<RenderScene>().Add(*this);
}
void MeshRenderer::OnDisable() {
    // Looks the service up without requiring it, so disabling is harmless in a world that has no
    // render scene.
    if (auto* s = world().FindService<RenderScene>()) s->Remove(*this);
}

}  // namespace engine
