// The navigation mesh: the walkable surface of a level, built with Recast from the ground's
// triangles and the obstacle boxes standing on it, and queried with Detour. Large grounds are
// cut into square tiles, so a 1000 x 1000 level builds in seconds; the tiles also make the
// mesh's bytes, which the cache (NavMeshCache.h) stores between runs.
#pragma once

#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <string>
#include <vector>

class dtNavMesh;
class dtNavMeshQuery;
class dtQueryFilter;

namespace engine {

// A box that agents walk round: its centre, half extents and rotation, in world space.
struct NavBox {
    glm::vec3 center{0.f};
    glm::vec3 halfExtents{0.5f};
    glm::quat rotation{1.f, 0.f, 0.f, 0.f};
};

// What the mesh is built from. Triangles index `vertices`; any winding is accepted for the
// ground (a triangle facing down is turned over, since the ground is seen from above).
struct NavGeometry {
    std::vector<glm::vec3> vertices;
    std::vector<int> triangles;  // three indices per triangle
    std::vector<NavBox> boxes;

    bool empty() const { return triangles.empty(); }
    void AddTriangle(glm::vec3 a, glm::vec3 b, glm::vec3 c);
};

// The build's measures, in world units. The defaults suit a human-sized walker on
// gentle hills; the agent radius keeps paths that far from walls and obstacles.
struct NavBuildSettings {
    float cellSize = 0.3f;
    float cellHeight = 0.2f;
    float agentHeight = 2.0f;
    float agentRadius = 0.4f;
    float agentMaxClimb = 0.9f;
    float agentMaxSlope = 45.f;  // degrees
    int tileSize = 128;          // cells along a tile's side
    float regionMinSize = 8;     // cells (square root of the area)
    float regionMergeSize = 20;
    float edgeMaxLength = 12.f;
    float edgeMaxError = 1.3f;
    float detailSampleDistance = 6.f;  // cells
    float detailSampleMaxError = 1.f;  // cell heights
    int buildThreads = 4;              // tiles built side by side; the result is the same
};

class NavMesh {
  public:
    NavMesh();
    ~NavMesh();
    NavMesh(const NavMesh&) = delete;
    NavMesh& operator=(const NavMesh&) = delete;

    // Builds the mesh; false with the reason (nothing walkable, too many tiles...).
    bool Build(const NavGeometry& geometry, const NavBuildSettings& settings, std::string* why);
    // The mesh as bytes (tiles and their layout), and back. Load checks every count and
    // size it reads and fails, leaving the mesh empty, on anything that does not add up.
    std::vector<uint8_t> Save() const;
    bool Load(const std::vector<uint8_t>& bytes, std::string* why);

    // Trades contents with another mesh (a mesh read or built on a worker thread comes in so).
    void Swap(NavMesh& other);

    bool ready() const { return query_ != nullptr; }
    int tileCount() const;
    int polygonCount() const;

    // The point of the mesh nearest to `p` within `extents` (half sizes of the search box);
    // false when no polygon is that close.
    bool Nearest(glm::vec3 p, glm::vec3 extents, glm::vec3* out) const;

    // For the navigation system and its agents.
    dtNavMesh* detour() const { return mesh_; }
    dtNavMeshQuery* query() const { return query_; }
    const dtQueryFilter& filter() const { return *filter_; }

  private:
    bool InitMesh(const float* origin, float tileWidth, int tiles, int polysPerTile,
                  std::string* why);
    void Clear();

    dtNavMesh* mesh_ = nullptr;
    dtNavMeshQuery* query_ = nullptr;
    std::unique_ptr<dtQueryFilter> filter_;
};

// Hash of everything a build depends on (geometry, settings, format), the cache's key.
uint64_t NavGeometryHash(const NavGeometry& geometry, const NavBuildSettings& settings);

}  // namespace engine
