#include "engine/render/Renderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <limits>
#include <string_view>
#include <tuple>

#include "engine/core/Assert.h"
#include "engine/render/Camera.h"
#include "engine/render/HumanoidBody.h"
#include "engine/render/Light.h"
#include "engine/render/Mesh.h"
#include "engine/render/ModelRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/RenderScene.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/internal/CanvasPass.h"
#include "engine/render/internal/Gpu.h"
#include "engine/render/internal/Quads.h"
#include "engine/ui/Screen.h"
#include "engine/xr/XR.h"

#include "engine/terrain/Terrain.h"

namespace engine {

using render_detail::BatchVertex;
using render_detail::GpuResources;
using render_detail::Program;
using render_detail::Quad;
using render_detail::RectQuad;

namespace {

constexpr int kMaxLocalLights = 4;
constexpr size_t kMaxInstances = 32;  // the lit shader's uModel and uColor arrays
// The ground is drawn in squares of this many cells a side; a square within this many cells
// of the eye at full detail, within twice as many at every second vertex, else every fourth.
constexpr int kTerrainChunkCells = 32;
constexpr float kTerrainFineCells = 16.f;

// Puts the palettes of one call's skinned instances into the palette texture, a row each:
// `rows` holds `instances` palettes of `joints` matrices, one after the other.
void UploadPalettes(GpuResources& g, const std::vector<glm::mat4>& rows, int instances,
                    int joints) {
    glActiveTexture(GL_TEXTURE3);
    glBindTexture(GL_TEXTURE_2D, g.palette);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, joints * 4, instances, GL_RGBA, GL_FLOAT,
                    glm::value_ptr(rows[0]));
    glActiveTexture(GL_TEXTURE0);
}

glm::vec3 Rgb(Color c) {
    return {c.r, c.g, c.b};
}

// What the lit shader reads of a material, so two materials that would draw the same can share
// a call whatever else they hold. The base colour is given per instance, so it does not part
// them: zombies in shirts of every shade still share their calls.
struct Look {
    bool lit = true;
    Color color;
    std::string_view texture, glowTexture;
    const TextureImage *image = nullptr, *glowImage = nullptr;
    bool twoSided = false;
    float metallic = 0, gloss = 0.5f;
    glm::vec3 emission{0.f};
    glm::vec2 offset{0.f};
    // Equality and order come from the same tuple, so sorting by it puts equal looks side by side,
    // which the merging in DrawItems relies on. The vectors go in component by component because
    // glm gives them no operator<.
    auto Tied() const {
        return std::tie(lit, texture, glowTexture, twoSided, metallic, gloss, emission.x,
                        emission.y, emission.z, offset.x, offset.y);
    }
    bool operator==(const Look& o) const { return Tied() == o.Tied(); }
    bool operator<(const Look& o) const { return Tied() < o.Tied(); }
};

// The result holds views and raw pointers into the material, so it must not outlive it or a change
// to its texture names. DrawItems clears and refills its looks on each call for that reason.
Look LookOf(const Material& m) {
    Look k;
    k.lit = m.shader != ShaderKind::Unlit;
    k.color = m.color;
    k.texture = m.mainTexture;
    k.image = m.mainImage.get();
    // Without an emission texture the glow samples the main one, so the emission colour is
    // patterned like the surface itself. The image below falls back by the same test, to keep name
    // and image a pair.
    k.glowTexture = m.emissionTexture.empty() ? k.texture : std::string_view(m.emissionTexture);
    k.glowImage = m.emissionTexture.empty() ? k.image : m.emissionImage.get();
    // A material that doesn't set "_Cull" counts as 2, one-sided; only 0 makes it two-sided.
    k.twoSided = m.GetInt("_Cull", 2) == 0;
    k.metallic = std::clamp(m.GetFloat("_Metallic", 0.f), 0.f, 1.f);
    k.gloss = std::clamp(m.GetFloat("_Glossiness", 0.5f), 0.f, 1.f);
    // The keyword decides whether anything glows at all: without it emission stays black even if a
    // colour is set. With the keyword but no "_EmissionColor", the base colour glows.
    if (m.IsKeywordEnabled("_EMISSION"))
        k.emission =
            m.HasProperty("_EmissionColor") ? Rgb(m.GetColor("_EmissionColor")) : Rgb(m.color);
    k.offset = m.GetTextureOffset("_MainTex");
    return k;
}

// The local lights chosen for one item, strongest first.
struct ItemLights {
    int count = 0;
    // Slots past count stay null, so comparing the whole array gives no false differences.
    // Position matters too: two items reached by the same two lights in swapped order of strength
    // are not equal, and won't share a call.
    std::array<Light*, kMaxLocalLights> lights{};
    auto Tied() const { return std::tie(count, lights); }
    bool operator==(const ItemLights& o) const { return Tied() == o.Tied(); }
    bool operator<(const ItemLights& o) const { return Tied() < o.Tied(); }
};

// The point and spot lights one lit call reads, which its instances index; `version` changes
// whenever an entry is added or the table starts afresh.
struct LightTable {
    std::array<Light*, GpuResources::kLightTable> lights{};
    int count = 0;
    uint64_t version = 0;
    int Find(const Light* l) const {
        for (int i = 0; i < count; ++i)
            if (lights[size_t(i)] == l) return i;
        return -1;
    }
};

// A local light that reaches an item, and how much of it does.
struct LightPick {
    Light* l;
    float score;
};

// The six planes of a view-projection, for culling bounding spheres.
struct Frustum {
    glm::vec4 planes[6];
    // After the transpose t[0] to t[3] are the matrix's rows, and row 3 plus or minus another row
    // gives a clip plane whose positive side is inside. Dividing by the length of the normal turns
    // the plane equation into a true distance, which Sees compares with a radius.
    explicit Frustum(const glm::mat4& m) {
        glm::mat4 t = glm::transpose(m);
        planes[0] = t[3] + t[0];
        planes[1] = t[3] - t[0];
        planes[2] = t[3] + t[1];
        planes[3] = t[3] - t[1];
        planes[4] = t[3] + t[2];
        planes[5] = t[3] - t[2];
        for (auto& p : planes) p /= glm::length(glm::vec3(p));
    }
    // A sphere is dropped only when it lies wholly behind one plane: with radius 3, a centre 2
    // behind a plane is kept and one 4 behind is not. Near the frustum's corners this can keep a
    // sphere that isn't visible, which costs a draw but loses nothing.
    bool Sees(glm::vec3 c, float r) const {
        for (auto& p : planes)
            if (glm::dot(glm::vec3(p), c) + p.w < -r) return false;
        return true;
    }
};

}  // namespace

struct Renderer::Frame {
    GpuResources* g = nullptr;
    Camera* cam = nullptr;
    RenderScene* scene = nullptr;
    RenderSettings* settings = nullptr;
    QualityLevel quality;
    bool stereo = false, distortion = false;
    float k1 = 0, k2 = 0, ipd = 0.064f;
    int outW = 1, outH = 1, sw = 1, sh = 1;
    int eyeX[2] = {0, 0}, eyeY[2] = {0, 0}, eyeW[2] = {1, 1}, eyeH[2] = {1, 1};  // viewports
    // The 0.577 is about tan(30 degrees), half of a 60 degree field of view, and stands until a
    // camera gives its own.
    float aspect = 1, farPlane = 1000, tanHalfV = 0.577f;
    glm::mat4 head{1.f};  // the camera's world matrix without scale
    glm::mat4 view[2], proj{1.f}, viewProj[2];
    glm::vec3 eyePos[2];
    Light* sun = nullptr;
    bool shadows = false;
    glm::mat4 lightViewProj{1.f};
    std::vector<Light*> locals;
    glm::vec3 flash{0.f};  // what flashing lights add to the sky, the haze and the ambient
    glm::vec2 screen{1280, 720};
    // A skinned or jointed body, posed this frame: drawn in one call a material.
    struct Body {
        std::shared_ptr<const Mesh> mesh;
        std::array<const Material*, 4> materials{};  // by sub-mesh; the last serves the rest
        int materialCount = 0;
        // Only the first `joints` matrices are filled and uploaded; the rest hold no meaningful
        // value.
        std::array<glm::mat4, kMaxSkinJoints> palette;
        int joints = 0;
        glm::vec3 centre;
        float radius;
        bool castShadows = true;
    };
    std::vector<Body> bodies;
};

// What a frame's drawing fills and empties again, kept from frame to frame for its room.
// A draw item is complete only further down, where the renderer's constructor makes this.
struct Renderer::Scratch {
    std::vector<Light*> locals;
    std::vector<Frame::Body> bodies;
    std::vector<DrawItem> items;
    std::vector<LightPick> picks;
    std::vector<glm::mat4> palettes;  // one call's skinned instances, joint after joint
    struct Caster {                   // a mesh the shadow pass draws
        std::shared_ptr<const Mesh> mesh;
        bool primitive;
        glm::mat4 model;
        const glm::mat4* bones;  // a skinned body's palette, else null
        int joints;
    };
    std::vector<Caster> casters;
    std::vector<ItemLights> lights;
    LightTable table;
    std::vector<Look> looks;
    std::vector<size_t> order;
    std::vector<BatchVertex> vertices;
};

// Leaves the old target first, so the renderer is registered with at most one at a time. A null
// target just detaches. The screen gets its size here already, so code that runs before the first
// Render can lay out against the right one.
void Renderer::Attach(RenderTarget* target) {
    Detach();
    target_ = target;
    if (target_) {
        target_->AttachRenderer(this);
        world().Service<Screen>().SetSize(target_->width(), target_->height());
    }
}

void Renderer::Detach() {
    if (target_) target_->DetachRenderer(this);
    target_ = nullptr;
}

// Counts one call of an eye's view. The shadow pass is shared by both eyes and keeps its own
// counters, so it doesn't come through here.
void Renderer::Count(int eye, int64_t triangles) {
    stats_.drawCalls[eye] += 1;
    stats_.triangles[eye] += triangles;
}

void Renderer::Render() {
    DrawFrame(headset_);
}

void Renderer::RenderViews(const HeadsetFrame& frame) {
    DrawFrame(&frame);
}

void Renderer::DrawFrame(const HeadsetFrame* headset) {
    if (!target_) return;
    target_->MakeCurrent();
    GpuResources& g = target_->gpu();
    if (!g.ready) return;
    Frame f;
    SetUpFrame(f, g, headset);
    if (++frames_ % 300 == 0) g.PruneMeshes();
    if (warmPending_ && f.cam) WarmUp(f);
    if (f.cam) {
        f.shadows = f.quality.shadows && f.sun && f.sun->shadows != LightShadows::None;
        if (f.shadows) DrawShadows(f);
    }
    stats_.shadows = f.shadows;

    glBindFramebuffer(GL_FRAMEBUFFER, g.scene.drawFbo());
    for (int e = 0; e < stats_.eyes; ++e) DrawEye(f, e);
    g.scene.Resolve();
    Present(f, headset);
    ReleaseFrame(f);
}

// A new scene is drawn once at once, while the loading screen still shows: see WarmUp. A
// scene loaded with nothing to draw into is drawn so on the first frame that has a camera.
void Renderer::SceneLoaded() {
    warmPending_ = true;
    if (!target_) return;
    target_->MakeCurrent();
    GpuResources& g = target_->gpu();
    if (!g.ready) return;
    const FrameStats shown = stats_;  // the figures stay those of the frame last drawn
    Frame f;
    SetUpFrame(f, g);
    if (f.cam) WarmUp(f);
    ReleaseFrame(f);
    stats_ = shown;
}

void Renderer::SetUpFrame(Frame& f, GpuResources& g, const HeadsetFrame* headset) {
    World& w = world();
    f.locals.swap(scratch_->locals);  // the lists of the frame take the last frame's room
    f.bodies.swap(scratch_->bodies);
    f.g = &g;
    f.scene = &w.Service<RenderScene>();
    f.settings = &w.Service<RenderSettings>();
    QualitySettings& quality = w.Service<QualitySettings>();
    f.quality = quality.current();
    f.outW = target_->width();
    f.outH = target_->height();
    Screen& screen = w.Service<Screen>();
    screen.SetSize(f.outW, f.outH);  // the screen canvases' layout stays the screen's
    f.screen = screen.size();
    f.cam = Camera::main(w);
    const int views = headset ? std::clamp(headset->viewCount, 1, 2) : 0;
    if (headset) {
        // The headset's framebuffer at its own size: it chose the resolution its optics want.
        f.outW = std::max(1, headset->width);
        f.outH = std::max(1, headset->height);
    }

    XR* xr = w.FindService<XR>();
    f.stereo = headset ? f.cam != nullptr : xr && xr->enabled() && f.cam;
    float scale = headset ? 1.f : quality.resolutionScale() * (f.stereo ? xr->renderScale : 1.f);
    if (f.stereo && !headset) {
        const ViewerProfile* v = xr->viewer();
        f.distortion = xr->lensDistortion() && v;
        if (v) {
            f.k1 = v->k1;
            f.k2 = v->k2;
            if (v->interLensDistance > 0) f.ipd = v->interLensDistance;
        }
        if (eyeSeparation >= 0) f.ipd = eyeSeparation;
    }
    f.sw = std::max(1, int(std::lround(float(f.outW) * scale)));
    f.sh = std::max(1, int(std::lround(float(f.outH) * scale)));
    int samples = std::min(quality.msaaSamples(), g.maxSamples);
    g.scene.Ensure(f.sw, f.sh, samples > 1 ? samples : 0);

    stats_ = FrameStats{};
    stats_.eyes = headset ? views : f.stereo ? 2 : 1;
    stats_.sceneWidth = f.sw;
    stats_.sceneHeight = f.sh;
    stats_.msaaSamples = g.scene.samples;
    stats_.distortion = f.distortion;

    if (headset) {
        for (int e = 0; e < views; ++e) {
            const HeadsetView& v = headset->views[e];
            f.eyeX[e] = std::clamp(v.x, 0, f.sw - 1);
            f.eyeY[e] = std::clamp(v.y, 0, f.sh - 1);
            f.eyeW[e] = std::clamp(v.width, 1, f.sw - f.eyeX[e]);
            f.eyeH[e] = std::clamp(v.height, 1, f.sh - f.eyeY[e]);
        }
        // The canvases' head-locked plane fits the first view's field.
        const glm::mat4& p = headset->views[0].projection;
        f.aspect = p[1][1] != 0 && p[0][0] != 0 ? std::abs(p[1][1] / p[0][0]) : 1.f;
        f.tanHalfV = p[1][1] != 0 ? std::abs(1.f / p[1][1]) : 1.f;
    } else {
        const int eyeW = f.stereo ? f.sw / 2 : f.sw;
        f.eyeX[1] = f.sw - eyeW;
        for (int e = 0; e < 2; ++e) {
            f.eyeW[e] = eyeW;
            f.eyeH[e] = f.sh;
        }
        f.aspect = float(eyeW) / float(f.sh);
    }
    if (!f.cam) return;
    Transform& ct = f.cam->transform();
    f.head = glm::translate(glm::mat4(1.f), ct.position()) * glm::mat4_cast(ct.rotation());
    f.farPlane = std::min(f.cam->farClipPlane, f.quality.drawDistance);
    if (headset) {
        const glm::mat4 headView = GameToGlView(f.head);
        glm::mat4 flip(1.f);
        flip[2][2] = -1.f;
        for (int e = 0; e < views; ++e) {
            const HeadsetView& v = headset->views[e];
            f.view[e] = v.view * headView;
            f.viewProj[e] = v.projection * f.view[e];
            // The eye in the head's frame, on the game's axes, is the view's inverse mirrored.
            const glm::mat4 eyeInHead = flip * glm::inverse(v.view) * flip;
            f.eyePos[e] = glm::vec3(f.head * eyeInHead[3]);
        }
    } else {
        f.proj = f.cam->ProjectionMatrix(f.aspect, f.farPlane);
        f.tanHalfV = std::tan(glm::radians(f.cam->fieldOfView) * 0.5f);
        for (int e = 0; e < stats_.eyes; ++e) {
            float offset = f.stereo ? (e == 0 ? -0.5f : 0.5f) * f.ipd : 0.f;
            f.view[e] = f.cam->ViewMatrix(offset);
            f.viewProj[e] = f.proj * f.view[e];
            f.eyePos[e] = glm::vec3(f.head * glm::vec4(offset, 0, 0, 1));
        }
    }
    // The sun is the strongest directional light; the rest light objects near them.
    for (Light* l : f.scene->lights()) {
        if (l->intensity <= 0) continue;
        if (l->skyFlash > 0) f.flash += Rgb(l->color) * (l->intensity * l->skyFlash);
        if (l->type == LightType::Directional) {
            if (!f.sun || l->intensity > f.sun->intensity) f.sun = l;
        } else {
            f.locals.push_back(l);
        }
    }
    PoseBodies(f);
}

void Renderer::ReleaseFrame(Frame& f) {
    f.locals.clear();
    f.bodies.clear();
    scratch_->locals.swap(f.locals);
    scratch_->bodies.swap(f.bodies);
}

void Renderer::DrawShadows(Frame& f) {
    GpuResources& g = *f.g;
    g.shadow.Ensure(f.quality.shadowResolution);
    glm::vec3 dir = glm::normalize(f.sun->transform().forward());
    const float radius = 30.f;
    glm::vec3 centre = f.cam->transform().position() + f.cam->transform().forward() * radius * 0.5f;
    glm::vec3 up = std::abs(dir.y) > 0.95f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    glm::mat4 lightView = glm::lookAt(centre - dir * 100.f, centre, up);
    f.lightViewProj = glm::ortho(-radius, radius, -radius, radius, 1.f, 250.f) * lightView;

    glBindFramebuffer(GL_FRAMEBUFFER, g.shadow.fbo);
    glViewport(0, 0, g.shadow.size, g.shadow.size);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(2.f, 4.f);
    // Alike casters (one mesh) go out as the instances of one call, as in the colour pass.
    Frustum lightFrustum(f.lightViewProj);
    Scratch& scratch = *scratch_;
    std::vector<Scratch::Caster>& casters = scratch.casters;
    casters.clear();
    for (MeshRenderer* r : f.scene->renderers()) {
        if (!r->castShadows) continue;
        auto* mf = r->GetComponent<MeshFilter>();
        auto mesh = mf ? mf->sharedMesh() : nullptr;
        if (!mesh || mesh->indices.empty()) continue;
        if (auto m = r->sharedMaterial(); m && m->shader == ShaderKind::Transparent) continue;
        glm::mat4 model = r->transform().localToWorld();
        glm::vec3 c = glm::vec3(model * glm::vec4((mesh->boundsMin + mesh->boundsMax) * 0.5f, 1));
        glm::vec3 s = r->transform().lossyScale();
        float rad = glm::length(mesh->boundsMax - mesh->boundsMin) * 0.5f *
                    std::max({std::abs(s.x), std::abs(s.y), std::abs(s.z)});
        if (!lightFrustum.Sees(c, rad)) continue;
        mesh = LodAt(mesh, glm::length(c - f.eyePos[0]), rad, f.quality.lodBias);
        casters.push_back({std::move(mesh), mf->customMesh == nullptr, model, nullptr, 0});
    }
    for (const Frame::Body& b : f.bodies)
        if (b.castShadows && lightFrustum.Sees(b.centre, b.radius))
            casters.push_back({b.mesh, false, glm::mat4(1.f), b.palette.data(), b.joints});
    // (A depth pass draws the same whatever the order, so the sort needs no buffer to keep it.)
    std::sort(casters.begin(), casters.end(),
              [](const Scratch::Caster& a, const Scratch::Caster& b) {
                  if (!a.bones != !b.bones) return !a.bones;
                  if (a.joints != b.joints) return a.joints < b.joints;
                  return a.mesh->id < b.mesh->id;
              });
    std::array<glm::mat4, kMaxInstances> models;
    for (size_t first = 0; first < casters.size();) {
        const Scratch::Caster& c = casters[first];
        size_t end = first + 1;
        while (end < casters.size() && end - first < kMaxInstances &&
               casters[end].mesh->id == c.mesh->id && !casters[end].bones == !c.bones &&
               casters[end].joints == c.joints)
            ++end;
        const auto instances = GLsizei(end - first);
        Program& p = c.bones ? g.depthSkinned : g.depthOnly;
        glUseProgram(p.id);
        glUniformMatrix4fv(p.U("uLightViewProj"), 1, GL_FALSE, glm::value_ptr(f.lightViewProj));
        if (c.bones) {
            const int joints = std::clamp(c.joints, 1, int(kMaxSkinJoints));
            std::vector<glm::mat4>& rows = scratch.palettes;
            rows.resize(size_t(instances) * size_t(joints));
            for (GLsizei k = 0; k < instances; ++k)
                std::copy(casters[first + size_t(k)].bones,
                          casters[first + size_t(k)].bones + joints,
                          rows.begin() + ptrdiff_t(k) * joints);
            glUniform1i(p.U("uPalette"), 3);
            UploadPalettes(g, rows, instances, joints);
        } else {
            for (GLsizei k = 0; k < instances; ++k)
                models[size_t(k)] = casters[first + size_t(k)].model;
            glUniformMatrix4fv(p.U("uModel"), instances, GL_FALSE, glm::value_ptr(models[0]));
        }
        const auto& gm = g.Upload(c.mesh, c.primitive);
        glBindVertexArray(gm.vao);
        glDrawElementsInstanced(GL_TRIANGLES, gm.indexCount, GL_UNSIGNED_INT, nullptr, instances);
        stats_.shadowDrawCalls += 1;
        stats_.shadowTriangles += int64_t(gm.indexCount / 3) * instances;
        first = end;
    }
    glBindVertexArray(0);
    glDisable(GL_POLYGON_OFFSET_FILL);
}

void Renderer::DrawEye(Frame& f, int eye) {
    GpuResources& g = *f.g;
    glViewport(f.eyeX[eye], f.eyeY[eye], f.eyeW[eye], f.eyeH[eye]);
    glEnable(GL_SCISSOR_TEST);
    glScissor(f.eyeX[eye], f.eyeY[eye], f.eyeW[eye], f.eyeH[eye]);
    glDepthMask(GL_TRUE);
    Color clear = f.cam && f.cam->clearFlags == CameraClearFlags::SolidColor
                      ? f.cam->backgroundColor
                      : Color{0, 0, 0, 1};
    glClearColor(clear.r, clear.g, clear.b, 1.f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);

    if (f.cam) {
        if (f.cam->clearFlags == CameraClearFlags::Skybox) {
            const RenderSettings& rs = *f.settings;
            glDisable(GL_DEPTH_TEST);
            glDepthMask(GL_FALSE);
            glDisable(GL_BLEND);
            glUseProgram(g.sky.id);
            glm::mat4 inv = glm::inverse(f.viewProj[eye]);
            glUniformMatrix4fv(g.sky.U("uInvViewProj"), 1, GL_FALSE, glm::value_ptr(inv));
            glUniform3fv(g.sky.U("uTop"), 1, glm::value_ptr(Rgb(rs.skybox.top)));
            glUniform3fv(g.sky.U("uHorizon"), 1, glm::value_ptr(Rgb(rs.skybox.horizon)));
            glUniform3fv(g.sky.U("uGround"), 1, glm::value_ptr(Rgb(rs.skybox.ground)));
            glUniform1i(g.sky.U("uFog"), rs.fog ? 1 : 0);
            glUniform3fv(g.sky.U("uFogColor"), 1,
                         glm::value_ptr(Rgb(rs.fogColor) + f.flash * 0.5f));
            glUniform3fv(g.sky.U("uFlash"), 1, glm::value_ptr(f.flash));
            glBindVertexArray(g.emptyVao);
            glDrawArrays(GL_TRIANGLES, 0, 3);
            Count(eye, 1);
        }
        DrawMeshes(f, eye, false);
        DrawTerrain(f, eye);
        DrawMeshes(f, eye, true);
        DrawParticles(f, eye);
        DrawCanvases(f, eye, true);
    }
    DrawCanvases(f, eye, false);
    if (f.cam && showReticle) DrawReticle(f, eye);
}

struct Renderer::DrawItem {
    const Material* m;
    std::shared_ptr<const Mesh> mesh;
    bool primitive;
    glm::mat4 model;
    glm::vec3 centre;
    float radius;
    float distance;
    const SubMesh* range = nullptr;    // null: the whole mesh
    const glm::mat4* bones = nullptr;  // a skinned body's joint palette
    int boneCount = 0;
};

void Renderer::PoseBodies(Frame& f) {
    for (HumanoidBody* b : f.scene->bodies()) {
        Frame::Body fb;
        std::array<glm::mat4, HumanoidBody::kBoneCount> bones;
        if (!b->mesh() || !b->BoneMatrices(&bones)) continue;
        fb.mesh = b->mesh();
        std::copy(bones.begin(), bones.end(), fb.palette.begin());
        fb.joints = HumanoidBody::kBoneCount;
        fb.materials = {b->clothing.get(), b->skin.get()};
        fb.materialCount = 2;
        // Around the hips, wide enough for a swing or a fall.
        fb.centre = glm::vec3(bones[0][3]);
        fb.radius = b->height * glm::length(b->transform().lossyScale()) * 0.6f;
        f.bodies.push_back(fb);
    }
    for (ModelRenderer* m : f.scene->models()) {
        for (size_t i = 0; i < m->skinned().size(); ++i) {
            const ModelRenderer::Skinned& s = m->skinned()[i];
            Frame::Body fb;
            if (!m->Palette(i, &fb.palette)) continue;
            fb.mesh = s.mesh->mesh;
            fb.joints = int(s.skin->joints.size());
            fb.materialCount = int(std::min(s.mesh->materials.size(), fb.materials.size()));
            for (int k = 0; k < fb.materialCount; ++k)
                fb.materials[size_t(k)] = s.mesh->materials[size_t(k)].get();
            fb.castShadows = m->castShadows;
            // Around the first joint (the hips of a body), as wide as the mesh at rest and some
            // more for a swing or a fall.
            const Mesh& mesh = *fb.mesh;
            fb.centre =
                glm::vec3(fb.palette[0] * glm::vec4((mesh.boundsMin + mesh.boundsMax) * 0.5f, 1));
            glm::vec3 sc = m->transform().lossyScale();
            const float half = glm::length(mesh.boundsMax - mesh.boundsMin) * 0.5f *
                               std::max({std::abs(sc.x), std::abs(sc.y), std::abs(sc.z)});
            fb.radius = half * 1.5f;
            fb.mesh = LodAt(fb.mesh, glm::length(fb.centre - f.eyePos[0]), half, f.quality.lodBias);
            f.bodies.push_back(fb);
        }
    }
}

Renderer::Renderer(World& world)
    : Subsystem(world),
      scratch_(std::make_unique<Scratch>()),
      canvases_(std::make_unique<render_detail::CanvasPass>()) {}

// Takes this renderer off the target's list, which would otherwise keep a pointer to a dead
// object.
Renderer::~Renderer() {
    Detach();
}

void Renderer::DrawMeshes(Frame& f, int eye, bool transparent) {
    static const Material kDefault(ShaderKind::Lit, Color{0.8f, 0.8f, 0.8f, 1});
    Frustum frustum(f.viewProj[eye]);
    std::vector<DrawItem>& items = scratch_->items;
    items.clear();
    for (MeshRenderer* r : f.scene->renderers()) {
        auto* mf = r->GetComponent<MeshFilter>();
        if (!mf) continue;
        auto mesh = mf->sharedMesh();
        if (!mesh || mesh->indices.empty()) continue;
        glm::mat4 model = r->transform().localToWorld();
        glm::vec3 c = glm::vec3(model * glm::vec4((mesh->boundsMin + mesh->boundsMax) * 0.5f, 1));
        glm::vec3 s = r->transform().lossyScale();
        float rad = glm::length(mesh->boundsMax - mesh->boundsMin) * 0.5f *
                    std::max({std::abs(s.x), std::abs(s.y), std::abs(s.z)});
        if (!frustum.Sees(c, rad)) continue;
        const float distance = glm::length(c - f.eyePos[eye]);
        // Far meshes draw their coarser copy; both eyes choose as the first does.
        mesh = LodAt(mesh, glm::length(c - f.eyePos[0]), rad, f.quality.lodBias);
        // A sub-mesh a material; the last material serves the sub-meshes beyond the list.
        const size_t ranges = std::max<size_t>(mesh->subMeshes.size(), 1);
        for (size_t i = 0; i < ranges; ++i) {
            size_t slot = std::min(i, r->materials.empty() ? 0 : r->materials.size() - 1);
            const Material* m = slot < r->materials.size() && r->materials[slot]
                                    ? r->materials[slot].get()
                                    : &kDefault;
            if ((m->shader == ShaderKind::Transparent) != transparent) continue;
            items.push_back({m, mesh, mf->customMesh == nullptr, model, c, rad, distance,
                             mesh->subMeshes.size() > 1 ? &mesh->subMeshes[i] : nullptr});
        }
    }
    for (const Frame::Body& b : f.bodies) {
        if (!frustum.Sees(b.centre, b.radius)) continue;
        const auto& subs = b.mesh->subMeshes;
        const size_t ranges = std::max<size_t>(subs.size(), 1);
        for (size_t i = 0; i < ranges; ++i) {
            int slot = std::min(int(i), b.materialCount - 1);
            const Material* m =
                slot >= 0 && b.materials[size_t(slot)] ? b.materials[size_t(slot)] : &kDefault;
            if ((m->shader == ShaderKind::Transparent) != transparent) continue;
            items.push_back({m, b.mesh, false, glm::mat4(1.f), b.centre, b.radius,
                             glm::length(b.centre - f.eyePos[eye]),
                             subs.empty() ? nullptr : &subs[i], b.palette.data(), b.joints});
        }
    }
    if (transparent)  // far to near, so nearer glass blends over farther
        std::sort(items.begin(), items.end(),
                  [](const DrawItem& a, const DrawItem& b) { return a.distance > b.distance; });
    DrawItems(f, eye, items, transparent);
}

void Renderer::DrawItems(Frame& f, int eye, const std::vector<DrawItem>& items, bool transparent) {
    if (items.empty()) return;
    GpuResources& g = *f.g;
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(transparent ? GL_FALSE : GL_TRUE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);  // counter-clockwise in the game's frame reads clockwise through the mirror
    if (transparent) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        glDisable(GL_BLEND);
    }
    const RenderSettings& rs = *f.settings;
    glm::vec3 sunDir(0, -1, 0), sunColor(0.f);
    if (f.sun) {
        sunDir = glm::normalize(f.sun->transform().forward());
        sunColor = Rgb(f.sun->color) * f.sun->intensity;
    }
    // Both builds of the lit shader take the frame's uniforms; items pick theirs.
    for (Program* p : {&g.litSkinned, &g.lit}) {
        glUseProgram(p->id);
        glUniformMatrix4fv(p->U("uViewProj"), 1, GL_FALSE, glm::value_ptr(f.viewProj[eye]));
        glUniformMatrix4fv(p->U("uLightViewProj"), 1, GL_FALSE, glm::value_ptr(f.lightViewProj));
        glUniform3fv(p->U("uCamPos"), 1, glm::value_ptr(f.eyePos[eye]));
        glUniform3fv(p->U("uAmbient"), 1, glm::value_ptr(Rgb(rs.ambientLight) + f.flash * 0.4f));
        glUniform1i(p->U("uFog"), rs.fog ? 1 : 0);
        glUniform3fv(p->U("uFogColor"), 1, glm::value_ptr(Rgb(rs.fogColor) + f.flash * 0.5f));
        glUniform1f(p->U("uFogDensity"), rs.fogDensity);
        glUniform3fv(p->U("uSunDir"), 1, glm::value_ptr(sunDir));
        glUniform3fv(p->U("uSunColor"), 1, glm::value_ptr(sunColor));
        glUniform1i(p->U("uShadows"), f.shadows ? 1 : 0);
        glUniform1i(p->U("uTex"), 0);
        glUniform1i(p->U("uShadowMap"), 1);
        glUniform1i(p->U("uGlowTex"), 2);
        if (p == &g.litSkinned) glUniform1i(p->U("uPalette"), 3);
    }
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, g.shadow.depth);
    glActiveTexture(GL_TEXTURE0);

    // The strongest few point and spot lights that reach each item.
    int maxLights = std::clamp(f.quality.maxPointLights, 0, kMaxLocalLights);
    Scratch& scratch = *scratch_;
    std::vector<LightPick>& picks = scratch.picks;
    std::vector<ItemLights>& lights = scratch.lights;
    lights.assign(items.size(), ItemLights{});
    for (size_t k = 0; k < items.size(); ++k) {
        picks.clear();
        for (Light* l : f.locals) {
            float d = glm::length(l->transform().position() - items[k].centre) - items[k].radius;
            if (d > l->range) continue;
            picks.push_back({l, l->intensity * (1.f - std::max(d, 0.f) / l->range)});
        }
        std::sort(picks.begin(), picks.end(),
                  [](const LightPick& a, const LightPick& b) { return a.score > b.score; });
        ItemLights& il = lights[k];
        il.count = std::min(int(picks.size()), maxLights);
        for (int i = 0; i < il.count; ++i) il.lights[size_t(i)] = picks[size_t(i)].l;
    }

    // Opaque items that look alike (one mesh, one look) are drawn as the instances of one call,
    // whatever lamps light each: a forest of one kind of tree costs a call per part, not per
    // tree, and the posts of a fence under different lamps still share theirs. Each instance
    // names its lights in the call's light table, which holds what the call's instances need
    // and is sent again only when a call needs one it lacks. Transparent items keep their
    // far-to-near order and are drawn one by one.
    std::vector<Look>& looks = scratch.looks;
    looks.clear();
    for (const DrawItem& it : items) looks.push_back(LookOf(*it.m));
    std::vector<size_t>& order = scratch.order;
    order.resize(items.size());
    for (size_t k = 0; k < order.size(); ++k) order[k] = k;
    // Skinned bodies of one mesh are alike too: each instance reads its own palette.
    auto alike = [&](size_t a, size_t b) {
        const DrawItem &x = items[a], &y = items[b];
        return !x.bones == !y.bones && x.boneCount == y.boneCount && x.mesh->id == y.mesh->id &&
               x.range == y.range && looks[a] == looks[b];
    };
    if (!transparent)  // the lights last, so neighbours in the order share their table
        std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            const DrawItem &x = items[a], &y = items[b];
            if (x.mesh->id != y.mesh->id) return x.mesh->id < y.mesh->id;
            if (x.range != y.range) return std::less<>()(x.range, y.range);
            if (looks[a] != looks[b]) return looks[a] < looks[b];
            if (lights[a] != lights[b]) return lights[a] < lights[b];
            return a < b;  // alike items keep their order (a sort that needs no buffer)
        });

    // The light table as the GPU has it: a light's entry never changes while the table lasts,
    // so what an earlier call of the table read stays right; a call that needs more room than is
    // left starts a fresh table. Each lit program holds the version it was last sent.
    LightTable& table = scratch.table;
    table.count = 0;
    ++table.version;
    uint64_t sent[2] = {0, 0};  // lit, skinned
    auto missing = [&](const ItemLights& il) {
        int n = 0;
        for (int i = 0; i < il.count; ++i) n += table.Find(il.lights[size_t(i)]) < 0;
        return n;
    };
    auto take = [&](const ItemLights& il) {
        for (int i = 0; i < il.count; ++i)
            if (table.Find(il.lights[size_t(i)]) < 0) {
                table.lights[size_t(table.count++)] = il.lights[size_t(i)];
                ++table.version;
            }
    };

    std::array<glm::mat4, kMaxInstances> models;
    std::array<glm::vec4, kMaxInstances> colors;
    std::array<glm::ivec4, kMaxInstances> sets;
    Program* bound = &g.lit;
    bool culledBoth = false;  // culling is off for the two-sided call drawn last
    for (size_t first = 0; first < order.size();) {
        if (missing(lights[order[first]]) > GpuResources::kLightTable - table.count) {
            table.count = 0;
            ++table.version;
        }
        take(lights[order[first]]);
        size_t end = first + 1;
        if (!transparent)
            while (end < order.size() && end - first < kMaxInstances &&
                   alike(order[first], order[end]) &&
                   missing(lights[order[end]]) <= GpuResources::kLightTable - table.count)
                take(lights[order[end++]]);
        const DrawItem& it = items[order[first]];
        const Look& look = looks[order[first]];
        for (size_t k = first; k < end; ++k) {
            models[k - first] = items[order[k]].model;
            const Color& c = looks[order[k]].color;
            colors[k - first] = {c.r, c.g, c.b, c.a};
            const ItemLights& il = lights[order[k]];
            glm::ivec4& set = sets[k - first];
            for (int i = 0; i < 4; ++i)
                set[i] = i < il.count ? table.Find(il.lights[size_t(i)]) : -1;
        }
        auto instances = GLsizei(end - first);
        first = end;
        Program& p = it.bones ? g.litSkinned : g.lit;
        if (&p != bound) glUseProgram((bound = &p)->id);

        if (it.bones) {
            // A row of the palette texture an instance, its joints side by side.
            std::vector<glm::mat4>& rows = scratch.palettes;
            const int joints = std::clamp(it.boneCount, 1, int(kMaxSkinJoints));
            rows.resize(size_t(instances) * size_t(joints));
            for (GLsizei k = 0; k < instances; ++k) {
                const DrawItem& body = items[order[first - size_t(instances) + size_t(k)]];
                std::copy(body.bones, body.bones + joints, rows.begin() + ptrdiff_t(k) * joints);
            }
            UploadPalettes(g, rows, instances, joints);
        } else {
            glUniformMatrix4fv(p.U("uModel"), instances, GL_FALSE, glm::value_ptr(models[0]));
        }
        glUniform4fv(p.U("uColor"), instances, glm::value_ptr(colors[0]));
        glUniform4iv(p.U("uLightSet"), instances, glm::value_ptr(sets[0]));
        if (uint64_t& version = sent[it.bones ? 1 : 0]; version != table.version && table.count) {
            version = table.version;
            std::array<glm::vec4, GpuResources::kLightTable> pos, col;
            std::array<glm::vec3, GpuResources::kLightTable> dir;
            for (int i = 0; i < table.count; ++i) {
                const Light& l = *table.lights[size_t(i)];
                pos[size_t(i)] = glm::vec4(l.transform().position(), std::max(l.range, 0.001f));
                col[size_t(i)] = glm::vec4(
                    Rgb(l.color) * l.intensity,
                    l.type == LightType::Spot ? std::cos(glm::radians(l.spotAngle) * 0.5f) : -2.f);
                dir[size_t(i)] = glm::normalize(l.transform().forward());
            }
            glUniform4fv(p.U("uLightPos"), table.count, glm::value_ptr(pos[0]));
            glUniform4fv(p.U("uLightColor"), table.count, glm::value_ptr(col[0]));
            glUniform3fv(p.U("uLightDir"), table.count, glm::value_ptr(dir[0]));
        }
        glUniform1i(p.U("uLit"), look.lit ? 1 : 0);
        glUniform1f(p.U("uMetallic"), look.metallic);
        glUniform1f(p.U("uGloss"), look.gloss);
        glUniform3fv(p.U("uEmission"), 1, glm::value_ptr(look.emission));
        glUniform2f(p.U("uTexOffset"), look.offset.x, look.offset.y);
        std::string why;
        glActiveTexture(GL_TEXTURE2);
        glBindTexture(
            GL_TEXTURE_2D,
            g.Texture(it.m->emissionTexture.empty() ? it.m->mainTexture : it.m->emissionTexture,
                      look.glowImage, &why));
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, g.Texture(it.m->mainTexture, look.image, &why));
        if (!why.empty() && why != lastError_) world().log().Write(lastError_ = why);
        glUniform1i(p.U("uTwoSided"), look.twoSided ? 1 : 0);
        if (look.twoSided != culledBoth) {
            culledBoth = look.twoSided;
            if (culledBoth)
                glDisable(GL_CULL_FACE);
            else
                glEnable(GL_CULL_FACE);
        }
        const auto& gm = g.Upload(it.mesh, it.primitive);
        GLsizei count = it.range ? GLsizei(it.range->indexCount) : gm.indexCount;
        auto firstIndex = reinterpret_cast<const void*>(
            uintptr_t(it.range ? it.range->firstIndex : 0) * sizeof(uint32_t));
        glBindVertexArray(gm.vao);
        glDrawElementsInstanced(GL_TRIANGLES, count, GL_UNSIGNED_INT, firstIndex, instances);
        Count(eye, int64_t(count / 3) * instances);
    }
    glBindVertexArray(0);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
}

// The driver compiles a shader's variants for the states and formats it meets on their first
// draw, and the first draw of a mesh or a picture uploads it: a horde that first comes into
// view would stall the frame it comes in. So every mesh and picture the scene can show, its
// inactive objects' included (the zombies waiting for their release, the models that only
// wake with them), is drawn once here as the scene arrives, with the programs and the states
// its later frames use: lit and skinned, opaque and blended, one- and two-sided, into the
// shadow map and the scene buffer. All of it lands in one pixel that the frame clears again.
void Renderer::WarmUp(Frame& f) {
    warmPending_ = false;
    GpuResources& g = *f.g;
    static const Material kDefault(ShaderKind::Lit, Color{0.8f, 0.8f, 0.8f, 1});
    static const auto kRest = [] {
        std::array<glm::mat4, kMaxSkinJoints> rest;
        rest.fill(glm::mat4(1.f));
        return rest;
    }();
    const FrameStats kept = stats_;
    std::vector<DrawItem> items[2];  // opaque, transparent
    struct Caster {
        std::shared_ptr<const Mesh> mesh;
        bool primitive;
        int joints;  // 0: rigid
    };
    std::vector<Caster> casters;
    std::vector<std::tuple<uint64_t, const SubMesh*, const Material*>> seen;
    std::vector<uint64_t> cast;
    auto add = [&](std::shared_ptr<const Mesh> mesh, bool primitive, const Material* const* mats,
                   size_t matCount, int joints) {
        for (; mesh; mesh = mesh->lod) {  // and each of its coarser copies
            if (mesh->indices.empty()) continue;
            if (std::find(cast.begin(), cast.end(), mesh->id) == cast.end()) {
                cast.push_back(mesh->id);
                casters.push_back({mesh, primitive, joints});
            }
            const size_t ranges = std::max<size_t>(mesh->subMeshes.size(), 1);
            for (size_t i = 0; i < ranges; ++i) {
                const size_t slot = std::min(i, matCount ? matCount - 1 : 0);
                const Material* m = slot < matCount && mats[slot] ? mats[slot] : &kDefault;
                const SubMesh* range = mesh->subMeshes.size() > 1 ? &mesh->subMeshes[i] : nullptr;
                auto key = std::make_tuple(mesh->id, range, m);
                if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
                seen.push_back(key);
                items[m->shader == ShaderKind::Transparent].push_back(
                    {m, mesh, primitive, glm::mat4(1.f), glm::vec3(0.f), 1.f, 0.f, range,
                     joints ? kRest.data() : nullptr, joints});
            }
        }
    };
    std::vector<const Material*> mats;
    for (GameObject* o : world().objects()) {
        if (auto* r = o->GetComponent<MeshRenderer>())
            if (auto* mf = o->GetComponent<MeshFilter>()) {
                mats.clear();
                for (const auto& m : r->materials) mats.push_back(m.get());
                add(mf->sharedMesh(), mf->customMesh == nullptr, mats.data(), mats.size(), 0);
            }
        if (auto* b = o->GetComponent<HumanoidBody>(); b && b->mesh()) {
            const Material* bm[2] = {b->clothing.get(), b->skin.get()};
            add(b->mesh(), false, bm, 2, HumanoidBody::kBoneCount);
        }
        if (auto* mr = o->GetComponent<ModelRenderer>(); mr && mr->model) {
            const Model& model = *mr->model;
            for (const ModelNode& n : model.nodes) {
                if (n.mesh < 0 || size_t(n.mesh) >= model.meshes.size()) continue;
                const ModelMesh& mm = model.meshes[size_t(n.mesh)];
                mats.clear();
                for (const auto& m : mm.materials) mats.push_back(m.get());
                const int joints =
                    n.skin >= 0 ? std::clamp(mm.jointCount, 1, int(kMaxSkinJoints)) : 0;
                add(mm.mesh, false, mats.data(), mats.size(), joints);
            }
        }
    }

    glEnable(GL_SCISSOR_TEST);
    if (f.quality.shadows && f.sun && f.sun->shadows != LightShadows::None) {
        g.shadow.Ensure(f.quality.shadowResolution);
        glBindFramebuffer(GL_FRAMEBUFFER, g.shadow.fbo);
        glViewport(0, 0, g.shadow.size, g.shadow.size);
        glScissor(0, 0, 1, 1);
        glDepthMask(GL_TRUE);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glDisable(GL_CULL_FACE);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(2.f, 4.f);
        const std::vector<glm::mat4> rest(kRest.begin(), kRest.end());
        const glm::mat4 identity(1.f);
        for (const Caster& c : casters) {
            Program& p = c.joints ? g.depthSkinned : g.depthOnly;
            glUseProgram(p.id);
            glUniformMatrix4fv(p.U("uLightViewProj"), 1, GL_FALSE, glm::value_ptr(f.lightViewProj));
            if (c.joints) {
                glUniform1i(p.U("uPalette"), 3);
                UploadPalettes(g, rest, 1, c.joints);
            } else {
                glUniformMatrix4fv(p.U("uModel"), 1, GL_FALSE, glm::value_ptr(identity));
            }
            const auto& gm = g.Upload(c.mesh, c.primitive);
            glBindVertexArray(gm.vao);
            glDrawElementsInstanced(GL_TRIANGLES, gm.indexCount, GL_UNSIGNED_INT, nullptr, 1);
        }
        glBindVertexArray(0);
        glDisable(GL_POLYGON_OFFSET_FILL);
        f.shadows = true;  // the lit programs' shadowed variant too
    }
    glBindFramebuffer(GL_FRAMEBUFFER, g.scene.drawFbo());
    glViewport(0, 0, f.eyeW[0], f.eyeH[0]);
    glScissor(0, 0, 1, 1);
    DrawItems(f, 0, items[0], false);
    DrawItems(f, 0, items[1], true);
    DrawTerrain(f, 0);
    DrawParticles(f, 0);
    glDisable(GL_SCISSOR_TEST);
    f.shadows = false;
    stats_ = kept;
}

// The ground in square chunks, so the frustum keeps only the ones in view; normals from the
// neighbouring heights. Rebuilt when the terrain's heights or size change. A chunk far from
// the eye is drawn at a coarser detail, every second or fourth vertex of the grid: see
// TerrainMesh.
void Renderer::BuildTerrainChunks(const Terrain& t) {
    terrainChunks_.clear();
    terrainChunksAcross_ = 0;
    int n = t.resolution();
    if (n < 2) return;
    for (int cj = 0; cj < n - 1; cj += kTerrainChunkCells) {
        for (int ci = 0; ci < n - 1; ci += kTerrainChunkCells) {
            TerrainChunk chunk;
            chunk.i0 = ci;
            chunk.j0 = cj;
            chunk.i1 = std::min(ci + kTerrainChunkCells, n - 1);
            chunk.j1 = std::min(cj + kTerrainChunkCells, n - 1);
            chunk.boundsMin = glm::vec3(std::numeric_limits<float>::max());
            chunk.boundsMax = glm::vec3(-std::numeric_limits<float>::max());
            for (int j = cj; j <= chunk.j1; ++j)
                for (int i = ci; i <= chunk.i1; ++i) {
                    glm::vec3 p = t.VertexPosition(i, j);
                    chunk.boundsMin = glm::min(chunk.boundsMin, p);
                    chunk.boundsMax = glm::max(chunk.boundsMax, p);
                }
            terrainChunks_.push_back(std::move(chunk));
        }
        if (cj == 0) terrainChunksAcross_ = int(terrainChunks_.size());
    }
}

// A chunk's mesh at one detail: every `step`-th vertex of the grid (and its last row and
// column). Where a neighbour is drawn coarser, the shared edge's vertices between the
// neighbour's lie on the neighbour's straight edge (`neighbourSteps`: -z, +x, +z, -x), so the
// two meet without a crack. Made on first use and kept while the terrain stays.
std::shared_ptr<const Mesh> Renderer::TerrainMesh(const Terrain& t, TerrainChunk& chunk, int step,
                                                  const int neighbourSteps[4]) {
    uint32_t key = uint32_t(step);
    for (int k = 0; k < 4; ++k) key = key * 8 + uint32_t(neighbourSteps[k]);
    for (auto& [have, mesh] : chunk.meshes)
        if (have == key) return mesh;
    const int n = t.resolution();
    auto positions = [](int first, int last, int every) {
        std::vector<int> out;
        for (int v = first; v < last; v += every) out.push_back(v);
        out.push_back(last);
        return out;
    };
    const std::vector<int> is = positions(chunk.i0, chunk.i1, step);
    const std::vector<int> js = positions(chunk.j0, chunk.j1, step);
    // The height of an edge vertex as the edge `every` vertices apart draws it there.
    auto along = [&](int fixed, int v, int first, int last, int every, bool alongX) {
        auto at = [&](int u) {
            return alongX ? t.VertexPosition(u, fixed) : t.VertexPosition(fixed, u);
        };
        const int below = first + (v - first) / every * every;
        if (below == v) return at(v).y;
        const int above = std::min(below + every, last);
        const float w = float(v - below) / float(above - below);
        return at(below).y * (1.f - w) + at(above).y * w;
    };
    auto mesh = std::make_shared<Mesh>();
    for (int j : js)
        for (int i : is) {
            glm::vec3 p = t.VertexPosition(i, j);
            const int south = std::max(neighbourSteps[0], step),
                      east = std::max(neighbourSteps[1], step),
                      north = std::max(neighbourSteps[2], step),
                      west = std::max(neighbourSteps[3], step);
            if (j == chunk.j0 && south > step)
                p.y = along(j, i, chunk.i0, chunk.i1, south, true);
            else if (j == chunk.j1 && north > step)
                p.y = along(j, i, chunk.i0, chunk.i1, north, true);
            else if (i == chunk.i0 && west > step)
                p.y = along(i, j, chunk.j0, chunk.j1, west, false);
            else if (i == chunk.i1 && east > step)
                p.y = along(i, j, chunk.j0, chunk.j1, east, false);
            glm::vec3 dx = t.VertexPosition(std::min(i + 1, n - 1), j) -
                           t.VertexPosition(std::max(i - 1, 0), j);
            glm::vec3 dz = t.VertexPosition(i, std::min(j + 1, n - 1)) -
                           t.VertexPosition(i, std::max(j - 1, 0));
            glm::vec3 normal = glm::normalize(glm::cross(dz, dx));
            mesh->vertices.push_back({p, normal, {p.x * 0.1f, p.z * 0.1f}});
        }
    const auto row = uint32_t(is.size());
    for (uint32_t j = 0; j + 1 < uint32_t(js.size()); ++j)
        for (uint32_t i = 0; i + 1 < row; ++i) {
            uint32_t a = j * row + i;
            // Counter-clockwise about +Y, as every mesh of the game is wound.
            mesh->indices.insert(mesh->indices.end(),
                                 {a, a + row, a + row + 1, a, a + row + 1, a + 1});
        }
    // Where a neighbour is drawn at another detail the two edges hold the same line, but the
    // finer one's vertices between the coarser's meet it only as far as rounding goes: a
    // narrow skirt, one cell deep and seen from either side, hangs below the edge and covers
    // any pinhole the rasterizer leaves there.
    const auto columns = uint32_t(js.size());
    const float depth = t.resolution() > 1 ? t.size().x / float(t.resolution() - 1) : 1.f;
    auto skirt = [&](auto vertexAt, uint32_t count) {
        const auto top = uint32_t(mesh->vertices.size());
        for (uint32_t k = 0; k < count; ++k) {
            MeshVertex v = mesh->vertices[vertexAt(k)];
            mesh->vertices.push_back(v);
            v.position.y -= depth;
            mesh->vertices.push_back(v);
        }
        for (uint32_t k = 0; k + 1 < count; ++k) {
            const uint32_t a = top + 2 * k, b = a + 2;
            mesh->indices.insert(mesh->indices.end(),
                                 {a, a + 1, b + 1, a, b + 1, b, a, b + 1, a + 1, a, b, b + 1});
        }
    };
    auto differs = [&](int k) { return neighbourSteps[k] > 0 && neighbourSteps[k] != step; };
    if (differs(0)) skirt([&](uint32_t k) { return k; }, row);
    if (differs(1)) skirt([&](uint32_t k) { return k * row + row - 1; }, columns);
    if (differs(2)) skirt([&](uint32_t k) { return (columns - 1) * row + k; }, row);
    if (differs(3)) skirt([&](uint32_t k) { return k * row; }, columns);
    mesh->ComputeBounds();
    chunk.meshes.emplace_back(key, mesh);
    return mesh;
}

void Renderer::DrawTerrain(Frame& f, int eye) {
    Terrain* t = Terrain::Active(world());
    if (!t) return;
    if (t != terrain_.get() || t->version() != terrainVersion_ || terrainChunks_.empty()) {
        terrain_ = t;
        terrainVersion_ = t->version();
        BuildTerrainChunks(*t);
    }
    static const Material kGround(ShaderKind::Lit, Color{0.36f, 0.42f, 0.26f, 1});
    const Material* m = &kGround;
    if (auto* r = t->GetComponent<MeshRenderer>(); r && r->sharedMaterial())
        m = r->sharedMaterial().get();
    // The detail of each chunk from how far its square lies from the first eye across the
    // ground, counted in the grid's cells, so both eyes draw the same meshes.
    const int across = terrainChunksAcross_;
    const int rows = across ? int(terrainChunks_.size()) / across : 0;
    const float cell = t->resolution() > 1 ? t->size().x / float(t->resolution() - 1) : 1.f;
    auto detail = [&](int ci, int cj) {
        if (ci < 0 || cj < 0 || ci >= across || cj >= rows) return 0;
        const TerrainChunk& c = terrainChunks_[size_t(cj * across + ci)];
        const glm::vec2 eyeXz(f.eyePos[0].x, f.eyePos[0].z);
        const glm::vec2 nearest = glm::clamp(eyeXz, glm::vec2(c.boundsMin.x, c.boundsMin.z),
                                             glm::vec2(c.boundsMax.x, c.boundsMax.z));
        const float cells = glm::length(eyeXz - nearest) / cell;
        return cells < kTerrainFineCells ? 1 : cells < 2 * kTerrainFineCells ? 2 : 4;
    };
    Frustum frustum(f.viewProj[eye]);
    std::vector<DrawItem>& items = scratch_->items;
    items.clear();
    for (int cj = 0; cj < rows; ++cj)
        for (int ci = 0; ci < across; ++ci) {
            TerrainChunk& chunk = terrainChunks_[size_t(cj * across + ci)];
            glm::vec3 c = (chunk.boundsMin + chunk.boundsMax) * 0.5f;
            float rad = glm::length(chunk.boundsMax - chunk.boundsMin) * 0.5f;
            if (!frustum.Sees(c, rad) || glm::length(c - f.eyePos[eye]) - rad > f.farPlane)
                continue;
            const int neighbours[4] = {detail(ci, cj - 1), detail(ci + 1, cj), detail(ci, cj + 1),
                                       detail(ci - 1, cj)};
            items.push_back({m, TerrainMesh(*t, chunk, detail(ci, cj), neighbours), false,
                             glm::mat4(1.f), c, rad, 0});
        }
    DrawItems(f, eye, items, false);
}

void Renderer::DrawParticles(Frame& f, int eye) {
    GpuResources& g = *f.g;
    const auto& systems = f.scene->particleSystems();
    if (systems.empty()) return;
    // Both eyes take the camera's own axes, so a round particle is turned the same way in each.
    // Only streaks are turned to the single eye.
    glm::vec3 right = f.cam->transform().right(), up = f.cam->transform().up();
    Program& p = g.batch;
    glUseProgram(p.id);
    glUniformMatrix4fv(p.U("uMvp"), 1, GL_FALSE, glm::value_ptr(f.viewProj[eye]));
    glUniform1i(p.U("uMode"), 2);
    glEnable(GL_DEPTH_TEST);
    // Particles are hidden by solid things in front of them but write no depth, so one doesn't cut
    // a square hole into the next.
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    std::vector<BatchVertex>& v = scratch_->vertices;
    // Every system shares the shader, the soft disc and the blending, so all of them go out in
    // one call, in the order they registered.
    v.clear();
    for (ParticleSystem* ps : systems) {
        if (ps->particles().empty()) continue;
        bool stretch = ps->renderMode == ParticleRenderMode::Stretch;
        for (const Particle& q : ps->particles()) {
            glm::vec3 r = right * (q.size * 0.5f), u = up * (q.size * 0.5f);
            if (stretch) {
                // A streak along the motion, as wide as the particle, turned to face the eye.
                glm::vec3 along = q.velocity * (ps->lengthScale * 0.5f);
                glm::vec3 side = glm::cross(along, f.eyePos[eye] - q.position);
                float sl = glm::length(side);
                // A particle that hardly moves, or flies straight at the eye, has no usable
                // sideways direction and would divide by almost zero; it stays a round one.
                // Otherwise a speed of 10 with a lengthScale of 0.05 gives a streak 0.5 long.
                if (glm::length(along) > 1e-4f && sl > 1e-6f) {
                    u = along;
                    r = side * (q.size * 0.5f / sl);
                }
            }
            Quad(v, q.position - r - u, q.position + r - u, q.position + r + u, q.position - r + u,
                 {0, 0}, {1, 1}, q.color);
        }
    }
    if (!v.empty()) {
        g.DrawQuads(v);
        Count(eye, int64_t(v.size() / 2));
    }
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
}

void Renderer::DrawCanvases(Frame& f, int eye, bool worldSpace) {
    render_detail::CanvasView view;
    view.g = f.g;
    view.viewProj = f.viewProj[eye];
    view.head = f.head;
    view.screen = f.screen;
    view.stereo = f.stereo;
    view.aspect = f.aspect;
    view.tanHalfV = f.tanHalfV;
    view.canvasDepth = canvasDepth;
    const render_detail::PassCount n = canvases_->Draw(world(), view, worldSpace, lastError_);
    stats_.drawCalls[eye] += int(n.calls);
    stats_.triangles[eye] += n.triangles;
}

// Drawn last and without a depth test, so nothing covers it. It reuses the batch shader in a mode
// of its own, with a plain white texture bound.
void Renderer::DrawReticle(Frame& f, int eye) {
    GpuResources& g = *f.g;
    Program& p = g.batch;
    glUseProgram(p.id);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glUniform1i(p.U("uMode"), 3);
    glUniform1f(p.U("uInner"), 0.f);
    glBindTexture(GL_TEXTURE_2D, g.white);
    std::vector<BatchVertex>& v = scratch_->vertices;
    v.clear();
    glm::mat4 mvp;
    if (f.stereo) {
        // A dot straight ahead of the head, so each eye sees it where the gaze converges.
        float r = reticleDepth * 0.008f;
        // The head's matrix puts the dot on the gaze line, and its radius grows with its depth: at
        // 0.008 of it, about half a degree, the dot looks equally large at every reticleDepth.
        mvp = f.viewProj[eye] * f.head;
        glm::vec3 c(0, 0, reticleDepth);
        Quad(v, c + glm::vec3(-r, -r, 0), c + glm::vec3(r, -r, 0), c + glm::vec3(r, r, 0),
             c + glm::vec3(-r, r, 0), {0, 0}, {1, 1}, reticleColor);
    } else {
        // In mono the radius follows the screen's height, about 4.3 pixels at 720, but never falls
        // below 3.
        float r = std::max(3.f, f.screen.y * 0.006f);
        mvp = glm::ortho(0.f, f.screen.x, 0.f, f.screen.y, -1.f, 1.f);
        glm::vec2 c = f.screen * 0.5f;
        RectQuad(v, {{c.x - r, c.y - r}, {c.x + r, c.y + r}}, {0, 0}, {1, 1}, reticleColor);
    }
    glUniformMatrix4fv(p.U("uMvp"), 1, GL_FALSE, glm::value_ptr(mvp));
    g.DrawQuads(v);
    Count(eye, 2);
    glDisable(GL_BLEND);
}

void Renderer::Present(Frame& f, const HeadsetFrame* headset) {
    GpuResources& g = *f.g;
    if (headset) {
        // Each view into its place in the headset's framebuffer, pixel for pixel.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, g.scene.fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, headset->framebuffer);
        for (int e = 0; e < stats_.eyes; ++e) {
            const int x0 = f.eyeX[e], y0 = f.eyeY[e], x1 = x0 + f.eyeW[e], y1 = y0 + f.eyeH[e];
            glBlitFramebuffer(x0, y0, x1, y1, x0, y0, x1, y1, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, headset->framebuffer);
        return;
    }
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target_->framebuffer());
    if (f.distortion) {
        glBindFramebuffer(GL_FRAMEBUFFER, target_->framebuffer());
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glUseProgram(g.distort.id);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, g.scene.color);
        glUniform1i(g.distort.U("uTex"), 0);
        glUniform2f(g.distort.U("uTanHalf"), f.tanHalfV * f.aspect, f.tanHalfV);
        glUniform1f(g.distort.U("uK1"), f.k1);
        glUniform1f(g.distort.U("uK2"), f.k2);
        glBindVertexArray(g.emptyVao);
        int half = f.outW / 2;
        for (int e = 0; e < 2; ++e) {
            glViewport(e == 0 ? 0 : f.outW - half, 0, half, f.outH);
            float x0 = float(f.eyeX[e]) / float(f.sw), w = float(f.eyeW[e]) / float(f.sw);
            glUniform4f(g.distort.U("uSrcRect"), x0, 0.f, w, 1.f);
            glDrawArrays(GL_TRIANGLES, 0, 3);
        }
        glBindVertexArray(0);
        return;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, g.scene.fbo);
    glBlitFramebuffer(0, 0, f.sw, f.sh, 0, 0, f.outW, f.outH, GL_COLOR_BUFFER_BIT,
                      f.sw == f.outW && f.sh == f.outH ? GL_NEAREST : GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, target_->framebuffer());
}

}  // namespace engine
