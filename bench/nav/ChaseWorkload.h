// The standard chase workload (bench/workload/chase-workload.json and its README) as data:
// the ground's triangles, the obstacle boxes and the agents of one variant.
#pragma once

#include <cmath>
#include <fstream>
#include <glm/vec3.hpp>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/nav/NavMesh.h"

namespace chase {

// Position on the ground plane, without a height, so the spawning code samples the ground for y.
// ChaseDriver takes phase as the time of the agent's first path request.
struct AgentSpec {
    float x, z, speed, phase;
};

struct Workload {
    // Kept whole after loading, since the benchmarks read further keys from it, such as the
    // capsule sizes and trigger radii.
    nlohmann::json doc;
    float amplitude = 0, hill = 160, size = 1000, cell = 10;
    engine::NavGeometry geometry;
    std::vector<AgentSpec> agents;

    // Stays within plus or minus amplitude, which AddGround relies on for its height range;
    // amplitude 0 gives flat ground. With hill 160, x = z = 40 is a crest.
    float Height(float x, float z) const {
        const float k = 2.f * 3.14159265358979f / hill;
        return amplitude * std::sin(k * x) * std::sin(k * z);
    }
};

inline Workload Load(const std::string& variant) {
    Workload w;
    std::ifstream in(std::string(DEADGAZE_WORKLOAD_DIR) + "/chase-workload.json");
    w.doc = nlohmann::json::parse(in);
    const auto& v = w.doc["variants"][variant];
    // Amplitude and hill must be set before the vertex loop, because Height reads them.
    w.amplitude = v["amplitude"].get<float>();
    w.hill = w.doc["hill_len"].get<float>();
    w.size = w.doc["size"].get<float>();
    w.cell = w.doc["grid_cell"].get<float>();
    // Vertices per side, one more than the cells: 1000 / 10 + 1 = 101.
    const int n = int(w.size / w.cell) + 1;
    const float half = w.size / 2;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            float x = -half + i * w.cell, z = -half + j * w.cell;
            w.geometry.vertices.push_back({x, w.Height(x, z), z});
        }
    for (int j = 0; j + 1 < n; ++j)
        for (int i = 0; i + 1 < n; ++i) {
            // Both triangles share the diagonal a-c. With n = 101 the first cell gives 0, 1, 102
            // and 0, 102, 101.
            int a = j * n + i, b = a + 1, c = a + n + 1, d = a + n;
            w.geometry.triangles.insert(w.geometry.triangles.end(), {a, b, c, a, c, d});
        }
    for (const auto& o : v["obstacles"]) {
        glm::vec3 c(o["centre"][0].get<float>(), o["centre"][1].get<float>(),
                    o["centre"][2].get<float>());
        glm::vec3 h(o["half_extents"][0].get<float>(), o["half_extents"][1].get<float>(),
                    o["half_extents"][2].get<float>());
        // The box runs from 1 below the centre's y up to top, and h.y is not used. Centre y 2 and
        // top 5 give a middle of 3 and a half height of 2.
        float bottom = c.y - 1.f, top = o["top"].get<float>();
        engine::NavBox box;
        box.center = glm::vec3(c.x, 0.5f * (bottom + top), c.z);
        box.halfExtents = glm::vec3(h.x, 0.5f * (top - bottom), h.z);
        w.geometry.boxes.push_back(box);
    }
    // File order is kept, so a run of n agents takes the first n.
    for (const auto& a : v["agents"])
        w.agents.push_back({a["x"].get<float>(), a["z"].get<float>(), a["speed"].get<float>(),
                            a["replan_phase"].get<float>()});
    return w;
}

}  // namespace chase
