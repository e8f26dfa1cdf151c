// Draws the world each frame into the attached render target, in the frame's last phase:
// the sky, lit, unlit and transparent meshes, the terrain, particles, world-space canvases,
// the screen-space canvases and the reticle at the centre of the view.
//
// The view follows the headset: mono, the head camera fills the screen; stereo (the XR
// layer's flag), each half of the screen shows one eye, two cameras an eye distance apart,
// then the lens-distortion pass of the device's viewer. In stereo the screen canvases float
// head-locked at a comfortable depth in each eye. Quality levels set the resolution the
// scene is drawn at, multisampling, the sun's shadows, the draw distance and how near meshes
// take their coarser copies.
//
// A headset that brings its own views (a browser's XR session: its poses, its projections, its
// framebuffer) is drawn through RenderViews instead: each view of the head camera, as the
// headset places the eye and projects it, with no lens pass of ours.
#pragma once

#include <cstdint>
#include <glm/mat4x4.hpp>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/World.h"

namespace engine {

namespace render_detail {
class CanvasPass;
struct GpuResources;
}  // namespace render_detail

class RenderTarget;
class Camera;
class Terrain;
struct Mesh;

// The user-interface material property that picks the depth comparison of an element
// (0 disabled, 1 never, 2 less, 3 equal, 4 less-or-equal, 5 greater, 6 not-equal,
// 7 greater-or-equal, 8 always), as an integer.
inline constexpr const char* kUiDepthTestProperty = "_ZTest";

// What one frame cost. Eye 1 stays zero in mono.
struct FrameStats {
    int eyes = 0;
    int drawCalls[2] = {0, 0};
    int64_t triangles[2] = {0, 0};
    int shadowDrawCalls = 0;
    int64_t shadowTriangles = 0;
    int sceneWidth = 0, sceneHeight = 0;  // the scene buffer, after the resolution scale
    int msaaSamples = 0;
    bool shadows = false;
    bool distortion = false;
    int totalDrawCalls() const { return drawCalls[0] + drawCalls[1] + shadowDrawCalls; }
    int64_t totalTriangles() const { return triangles[0] + triangles[1] + shadowTriangles; }
};

// One view of a headset that brings its own: where it is drawn in the headset's framebuffer and
// how its eye sees.
struct HeadsetView {
    int x = 0, y = 0, width = 1, height = 1;  // the viewport, pixels from the bottom-left
    // From the head camera's view space to this eye's, both on GL's axes (x right, y up,
    // looking along -z): an eye 3 cm to the right is a translation by -0.03 along x.
    glm::mat4 view{1.f};
    glm::mat4 projection{1.f};  // the eye's view space to clip space
};

// A headset's frame: its framebuffer (a framebuffer of the render target's context; 0 is the
// target's own surface) and its one or two views.
struct HeadsetFrame {
    uint32_t framebuffer = 0;
    int width = 1, height = 1;
    int viewCount = 0;
    HeadsetView views[2];
};

class Renderer : public Subsystem {
  public:
    explicit Renderer(World& world);
    ~Renderer() override;
    int order() const override { return 100; }

    // Frames go to this target from now on (null: none, nothing is drawn).
    void Attach(RenderTarget* target);
    void Detach();
    RenderTarget* target() const { return target_; }

    bool showReticle = true;
    Color reticleColor{1.f, 1.f, 1.f, 1.f};
    float canvasDepth = 2.5f;  // stereo: metres in front of the eyes for screen canvases
    float reticleDepth = 2.f;  // stereo: where the reticle floats
    float eyeSeparation = -1;  // metres; below 0 takes the viewer's lens distance

    void Render() override;
    void SceneLoaded() override;

    // Draws the world as it stands into a headset's views: each eye where the view puts it
    // relative to the head camera, through the view's projection, into its viewport of the
    // frame's framebuffer (drawn at that size, no lens distortion). The screen canvases and the
    // reticle float head-locked as in stereo. Needs an attached target for the GL context.
    void RenderViews(const HeadsetFrame& frame);
    // While a frame is set (kept by the caller), each frame's drawing goes into its views
    // instead of the screen; null gives the screen back.
    void SetHeadsetFrame(const HeadsetFrame* frame) { headset_ = frame; }
    const HeadsetFrame* headsetFrame() const { return headset_; }
    const FrameStats& stats() const { return stats_; }

  private:
    struct Frame;
    struct DrawItem;
    struct Scratch;
    void DrawFrame(const HeadsetFrame* headset);
    void SetUpFrame(Frame& f, render_detail::GpuResources& g,
                    const HeadsetFrame* headset = nullptr);
    void ReleaseFrame(Frame& f);  // hands the frame's lists back for the next one
    void WarmUp(Frame& f);
    void DrawEye(Frame& f, int eye);
    void DrawShadows(Frame& f);
    void PoseBodies(Frame& f);
    void DrawMeshes(Frame& f, int eye, bool transparent);
    void DrawItems(Frame& f, int eye, const std::vector<DrawItem>& items, bool transparent);
    void DrawTerrain(Frame& f, int eye);
    void BuildTerrainChunks(const Terrain& t);
    void DrawParticles(Frame& f, int eye);
    void DrawCanvases(Frame& f, int eye, bool worldSpace);
    void DrawReticle(Frame& f, int eye);
    void Present(Frame& f, const HeadsetFrame* headset);
    void Count(int eye, int64_t triangles);

    RenderTarget* target_ = nullptr;
    const HeadsetFrame* headset_ = nullptr;
    FrameStats stats_;
    std::string lastError_;
    int64_t frames_ = 0;
    bool warmPending_ = false;  // a scene came that has not been drawn once all through yet
    // A square of the ground: its vertex range, its bounds and the meshes made of it so far,
    // one for each detail it was drawn at with the details of its neighbours.
    struct TerrainChunk {
        int i0 = 0, j0 = 0, i1 = 0, j1 = 0;
        glm::vec3 boundsMin{0.f}, boundsMax{0.f};
        std::vector<std::pair<uint32_t, std::shared_ptr<const Mesh>>> meshes;
    };
    std::shared_ptr<const Mesh> TerrainMesh(const Terrain& t, TerrainChunk& chunk, int step,
                                            const int neighbourSteps[4]);
    ComponentRef<Terrain> terrain_;  // the ground the chunks were built from
    uint32_t terrainVersion_ = 0;
    int terrainChunksAcross_ = 0;
    std::vector<TerrainChunk> terrainChunks_;
    std::unique_ptr<Scratch> scratch_;
    std::unique_ptr<render_detail::CanvasPass> canvases_;  // the user interface's pass
};

}  // namespace engine
