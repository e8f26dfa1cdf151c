// What the navigation takes from the scene: the active terrain's surface and the enabled,
// solid box colliders marked as obstacles that do not move with a dynamic body. Kept apart so the
// rest of the module never depends on how the terrain and the colliders are written.
#pragma once

#include <glm/vec3.hpp>

#include "engine/nav/NavMesh.h"

namespace engine {

class World;
class Terrain;

NavGeometry GatherSceneGeometry(World& world);

// The scene's active terrain, or null; and its height under a point.
const Terrain* ActiveTerrain(World& world);
float TerrainHeight(const Terrain& terrain, glm::vec3 p);

}  // namespace engine
