/*
 * Collects the input of the navigation mesh into one NavGeometry. GatherSceneGeometry adds the
 * terrain's triangles first, then one oriented box per obstacle, and either part may stay empty.
 * The two functions at the end let callers use the terrain without knowing its class.
 */
#include "engine/nav/SceneGeometry.h"

#include "engine/core/World.h"

#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/terrain/Terrain.h"

namespace engine {

namespace {

void AddTerrain(World& world, NavGeometry& g) {
    const Terrain* terrain = Terrain::Active(world);
    if (!terrain) return;
    const int n = terrain->resolution();
    if (n < 2) return;
    g.vertices.reserve(size_t(n) * n);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) g.vertices.push_back(terrain->VertexPosition(i, j));
    g.triangles.reserve(size_t(n - 1) * (n - 1) * 6);
    for (int j = 0; j + 1 < n; ++j)
        for (int i = 0; i + 1 < n; ++i) {
            // Vertices were pushed row by row, so (i, j) sits at j * n + i. With n = 3, cell (1,
            // 0) gives triangles 1 2 5 and 1 5 4, split along the same diagonal as the physics
            // heightfield.
            int a = j * n + i, b = a + 1, c = a + n + 1, d = a + n;
            g.triangles.insert(g.triangles.end(), {a, b, c, a, c, d});
        }
}

void AddObstacles(World& world, NavGeometry& g) {
    for (BoxCollider* box : world.FindObjectsOfType<BoxCollider>()) {
        if (!box->navObstacle || box->isTrigger() || !box->enabled()) continue;
        // A box on a moving body cannot be a fixed hole in the mesh.
        if (Rigidbody* body = box->attachedRigidbody(); body && !body->isKinematic) continue;
        Transform& t = box->transform();
        NavBox b;
        // The centre takes the whole transform; the size takes only the scale, as the rotation is
        // kept apart.
        b.center = t.TransformPoint(box->center);
        b.halfExtents = 0.5f * box->size * t.lossyScale();
        b.rotation = t.rotation();
        g.boxes.push_back(b);
    }
}

}  // namespace

NavGeometry GatherSceneGeometry(World& world) {
    NavGeometry g;
    AddTerrain(world, g);
    AddObstacles(world, g);
    return g;
}

const Terrain* ActiveTerrain(World& world) {
    return Terrain::Active(world);
}

float TerrainHeight(const Terrain& terrain, glm::vec3 p) {
    return terrain.SampleHeight(p);
}

}  // namespace engine
