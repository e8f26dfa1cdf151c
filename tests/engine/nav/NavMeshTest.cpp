#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "NavTestGround.h"
#include "engine/core/Stop.h"
#include "engine/core/Transform.h"
#include "engine/nav/NavMesh.h"

using namespace engine;

namespace {

bool OnMesh(const NavMesh& mesh, glm::vec3 p) {
    glm::vec3 q;
    if (!mesh.Nearest(p, {1, 2, 1}, &q)) return false;
    return std::hypot(q.x - p.x, q.z - p.z) < 0.05f;
}

// A box turned 45 degrees about the vertical cuts a diamond out of the ground (widened by
// the agent's radius), not its axis-aligned bounds.
TEST(NavMesh, TurnedObstacleCutsItsOwnFootprint) {
    NavGeometry g = navtest::FlatGround(20.f, false);
    g.boxes.push_back({glm::vec3(0, 1, 0), glm::vec3(2, 2, 2), Euler(0, 45, 0)});
    NavMesh mesh;
    ASSERT_TRUE(mesh.Build(g, NavBuildSettings{}, nullptr));
    struct Case {
        glm::vec3 p;
        bool walkable;
    } cases[] = {
        {{0, 0, 0}, false},       // the centre
        {{2.5f, 0, 0}, false},    // inside a corner of the diamond (reaches 2.83)
        {{3.1f, 0, 0}, false},    // beyond the corner but within the agent's radius
        {{2.0f, 0, 2.0f}, true},  // inside the unturned bounds, outside the diamond
        {{4.0f, 0, 0}, true},    {{-10, 0, 10}, true},
    };
    for (auto c : cases) EXPECT_EQ(OnMesh(mesh, c.p), c.walkable) << c.p.x << "," << c.p.z;
}

// A stop asked for (a signal) while the mesh is made ends the build before its tiles: the
// program never waits for a whole mesh it will not use.
TEST(NavMesh, AStopEndsTheBuildEarly) {
    NavGeometry g = navtest::FlatGround(20.f, false);
    NavMesh mesh;
    std::string why;
    RequestStop();
    const bool built = mesh.Build(g, NavBuildSettings{}, &why);
    ClearStopRequest();
    EXPECT_FALSE(built);
    EXPECT_EQ(why, "stopped before the mesh was made");
    EXPECT_TRUE(mesh.Build(g, NavBuildSettings{}, &why)) << why;
}

}  // namespace
