// Inside the renderer only: the pass that draws the user interface's canvases (images, raw
// images, labels) for one eye, world-space canvases among the scene or screen canvases over
// it, with the lists it fills kept from frame to frame.
#pragma once

#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <string>
#include <utility>
#include <vector>

#include "engine/render/internal/Gpu.h"

namespace engine {
class Canvas;
class World;
}  // namespace engine

namespace engine::render_detail {

// What the pass needs to know of the frame and the eye.
struct CanvasView {
    GpuResources* g = nullptr;
    glm::mat4 viewProj{1.f};  // the eye's
    glm::mat4 head{1.f};      // the camera's world matrix without scale
    glm::vec2 screen{1280, 720};
    bool stereo = false;
    float aspect = 1, tanHalfV = 0.577f;
    float canvasDepth = 2.5f;  // stereo: metres in front of the eyes for screen canvases
};

// The draw calls and triangles a pass made.
struct PassCount {
    int64_t calls = 0, triangles = 0;
};

class CanvasPass {
  public:
    // Draws the root canvases of that space in sorting order. A picture that cannot be read
    // is written to the log once, while it differs from `lastError`.
    PassCount Draw(World& world, const CanvasView& view, bool worldSpace, std::string& lastError);

  private:
    std::vector<BatchVertex> vertices_;
    std::vector<Canvas*> canvases_, roots_;
    std::vector<uint32_t> codes_;  // a label's text, decoded
};

}  // namespace engine::render_detail
