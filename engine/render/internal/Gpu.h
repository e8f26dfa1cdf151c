// The GPU side of a render target's GL context: shader programs, uploaded meshes and
// textures, the glyph atlas and the frame buffers. Internal to the renderer; it lives as long
// as the context and is released while the context is still current.
#pragma once

#if defined(__EMSCRIPTEN__)
#include <GLES3/gl3.h>  // a browser's WebGL2 is OpenGL ES 3.0
#else
#include <epoxy/gl.h>
#endif

#include <glm/mat4x4.hpp>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/FontAtlas.h"
#include "engine/render/Mesh.h"
#include "engine/render/Model.h"
#include "engine/render/TextLayout.h"

namespace engine::render_detail {

struct Program {
    GLuint id = 0;
    // Keyed by the name's address: callers pass string literals, so a look-up allocates
    // nothing and hashes a pointer.
    std::unordered_map<const char*, GLint> uniforms;
    GLint U(const char* name);
    bool Build(const char* name, const std::string& vertex, const std::string& fragment,
               std::string* error);
    void Release();
};

struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei indexCount = 0;
    std::weak_ptr<const Mesh> owner;
    bool persistent = false;  // a shared primitive: kept for the context's life
};

struct GpuTexture {
    GLuint id = 0;
    int width = 0, height = 0;
};

// A colour texture with depth, drawn into directly, or through a multisampled twin that is
// resolved into it.
struct SceneBuffer {
    int width = 0, height = 0, samples = 0;
    GLuint fbo = 0, color = 0, depth = 0;
    GLuint msFbo = 0, msColor = 0, msDepth = 0;
    void Ensure(int w, int h, int samples);
    GLuint drawFbo() const { return msFbo ? msFbo : fbo; }
    void Resolve() const;
    void Release();
};

struct ShadowMap {
    int size = 0;
    GLuint fbo = 0, depth = 0;
    void Ensure(int size);
    void Release();
};

struct Font {
    bool tried = false, ok = false;
    GLuint texture = 0;
    static constexpr int kFirst = UiFont::kFirst, kCount = UiFont::kCount, kAtlas = UiFont::kAtlas;
    static constexpr float kPixelHeight = UiFont::kPixelHeight;
    FontAtlas atlas;  // its glyphs and ascent (pixels above the baseline at kPixelHeight)
};

// Vertex of the dynamic batches (user interface, particles): position, uv, colour.
struct BatchVertex {
    float x, y, z, u, v;
    float r, g, b, a;
};

struct GpuResources {
    bool ready = false;
    std::string error;
    bool desktop = true;  // desktop GL, else OpenGL ES

    Program lit, litSkinned, depthOnly, depthSkinned, sky, batch, distort;
    GLuint emptyVao = 0;
    GLuint batchVao = 0, batchVbo = 0, batchIbo = 0;
    size_t batchCapacity = 0;  // quads
    GLuint white = 0;
    // The palettes of one call's skinned instances, a row each: kMaxSkinJoints joints of four
    // texels (a matrix's columns).
    static constexpr int kPaletteWidth = kMaxSkinJoints * 4, kPaletteRows = 32;
    GLuint palette = 0;
    // The point and spot lights one lit call can read (its instances pick up to four each).
    static constexpr int kLightTable = 32;
    std::unordered_map<uint64_t, GpuMesh> meshes;
    std::unordered_map<std::string, GpuTexture> textures;
    Font font;
    SceneBuffer scene;
    ShadowMap shadow;
    int maxSamples = 0;

    bool Init();
    void Release();
    const GpuMesh& Upload(const std::shared_ptr<const Mesh>& mesh, bool persistent);
    void PruneMeshes();
    // An image file's texture (cached); the white texture when it cannot be read. With an
    // image already in memory, `path` only names it.
    GLuint Texture(const std::string& path, const TextureImage* image, std::string* error);
    GLuint Texture(const std::string& path, std::string* error) {
        return Texture(path, nullptr, error);
    }
    bool LoadFont(const std::string& path, std::string* error);
    // Makes a mipmapped, repeating texture of RGBA pixels (top row first) and caches it
    // under `key`.
    GLuint Upload(const std::string& key, const uint8_t* topRowFirst, int w, int h);
    // Draws quads (4 vertices each) with the batch program already bound.
    void DrawQuads(const std::vector<BatchVertex>& vertices);
};

}  // namespace engine::render_detail
