// A small flat ground for the navigation tests: 40 x 40 units centred on the origin, with an
// optional wall across the middle that an agent must walk round.
#pragma once

#include "engine/nav/NavMesh.h"

namespace navtest {

inline engine::NavGeometry FlatGround(float half = 20.f, bool wall = true) {
    engine::NavGeometry g;
    const float step = 4.f;
    for (float x = -half; x < half; x += step)
        for (float z = -half; z < half; z += step) {
            glm::vec3 a(x, 0, z), b(x + step, 0, z), c(x + step, 0, z + step), d(x, 0, z + step);
            g.AddTriangle(a, c, b);
            g.AddTriangle(a, d, c);
        }
    // The wall: x in [-0.5, 0.5], z in [-8, 8].
    if (wall) g.boxes.push_back({glm::vec3(0, 1, 0), glm::vec3(0.5f, 2.f, 8.f)});
    return g;
}

}  // namespace navtest
