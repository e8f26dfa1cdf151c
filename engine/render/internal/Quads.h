// Inside the renderer only: quads for the dynamic batches (the canvases, the reticle, the
// particles), four vertices each.
#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <vector>

#include "engine/core/Fields.h"
#include "engine/render/internal/Gpu.h"
#include "engine/ui/RectTransform.h"

namespace engine::render_detail {

inline void Quad(std::vector<BatchVertex>& v, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d,
                 glm::vec2 uv0, glm::vec2 uv1, Color col) {
    v.push_back({a.x, a.y, a.z, uv0.x, uv0.y, col.r, col.g, col.b, col.a});
    v.push_back({b.x, b.y, b.z, uv1.x, uv0.y, col.r, col.g, col.b, col.a});
    v.push_back({c.x, c.y, c.z, uv1.x, uv1.y, col.r, col.g, col.b, col.a});
    v.push_back({d.x, d.y, d.z, uv0.x, uv1.y, col.r, col.g, col.b, col.a});
}

inline void RectQuad(std::vector<BatchVertex>& v, Rect r, glm::vec2 uv0, glm::vec2 uv1, Color col) {
    Quad(v, {r.min.x, r.min.y, 0}, {r.max.x, r.min.y, 0}, {r.max.x, r.max.y, 0},
         {r.min.x, r.max.y, 0}, uv0, uv1, col);
}

}  // namespace engine::render_detail
