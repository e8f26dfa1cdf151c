/*
 * Builds and owns the OpenGL objects that drawing uses: shader programs, offscreen targets, and
 * caches of meshes, textures and one font atlas. GpuResources::Init must run first, with a GL
 * context current; it compiles the programs and makes the shared buffers and stand-by textures.
 * After that, meshes and images are uploaded the first time they are asked for and found by id or
 * path from then on, while the render targets rebuild themselves when their size changes. The
 * attribute locations in the shader text and the vertex layouts set up in Init and Upload form one
 * contract, so a change to one needs the same change in the other. Release deletes the GL objects
 * and needs the context still current.
 */
#include "engine/render/internal/Gpu.h"

#include <cstring>
#include <iterator>

#include "engine/core/Files.h"
#include "engine/render/Material.h"

namespace engine::render_detail {

namespace {

// The shift gives 33,554,432 bytes, the limit LoadFont passes to ReadRegularFile.
constexpr size_t kMaxFontBytes = 32u << 20;  // the bundled font is 760 KB

// Shader bodies stay within what GLSL 3.30 core and GLSL ES 3.00 share; only the version
// header differs between a desktop and a phone.
const char* kDesktopHeader = "#version 330 core\n";
// GLSL ES gives fragment shaders no default precision for float, and none at all for
// sampler2DShadow, so the lit fragment shader would not compile without these lines. The version
// line must stay first in the source, which is why Init puts a header in front of everything else.
const char* kEsHeader =
    "#version 300 es\nprecision highp float;\nprecision highp int;\n"
    "precision highp sampler2DShadow;\n";

// The lit and depth shaders come in two builds: instanced (up to 32 alike meshes a call, each
// with its model matrix, colour and the lamps that light it) and skinned (a palette of up to 32
// joint matrices a body, each a joint's world matrix times its inverse bind). Skinned builds draw
// up to 32 alike bodies a call too, each reading its palette from its row of the palette texture
// (four texels a joint). The lit build's lamps come from a table of 32 a call, which the instances
// index. Each stays within the 256 vertex and 224 fragment uniform vectors a GLES 3.0 phone
// must give.
const char* kSkinnedDefine = R"(#define SKINNED 1
uniform highp sampler2D uPalette;  // a row an instance, four texels (columns) a joint
mat4 Joint(float j) {
    int x = int(j + 0.5) * 4;
    return mat4(texelFetch(uPalette, ivec2(x, gl_InstanceID), 0),
                texelFetch(uPalette, ivec2(x + 1, gl_InstanceID), 0),
                texelFetch(uPalette, ivec2(x + 2, gl_InstanceID), 0),
                texelFetch(uPalette, ivec2(x + 3, gl_InstanceID), 0));
}
)";

// A skinned vertex blends four joint matrices by weight, so its weights must add up to 1: the sum
// ends up as the w of the blended position and would otherwise scale it. Normals go through the
// inverse transpose because a plain model matrix tilts them off the surface when its scale is
// uneven. Colour and lamp indices are flat, since they are per instance and an interpolated index
// would mean nothing.
const char* kLitVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
layout(location = 4) in vec4 aJoints;
layout(location = 5) in vec4 aWeights;
#ifndef SKINNED
uniform mat4 uModel[32];  // one per instance of the draw
#endif
uniform vec4 uColor[32];  // and its base colour
// and the lamps that light it: entries of the call's light table, strongest first, -1 after
// the last
uniform ivec4 uLightSet[32];
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUV;
out vec4 vShadow;
flat out vec4 vColor;
flat out ivec4 vLights;
void main() {
    vColor = uColor[gl_InstanceID];
    vLights = uLightSet[gl_InstanceID];
#ifdef SKINNED
    mat4 model = aWeights.x * Joint(aJoints.x) + aWeights.y * Joint(aJoints.y) +
                 aWeights.z * Joint(aJoints.z) + aWeights.w * Joint(aJoints.w);
#else
    mat4 model = uModel[gl_InstanceID];
#endif
    vec4 w = model * vec4(aPos, 1.0);
    vWorld = w.xyz;
    vNormal = transpose(inverse(mat3(model))) * aNormal;
    vUV = aUV;
    vShadow = uLightViewProj * w;
    gl_Position = uViewProj * w;
}
)";

// Both uSunDir and uLightDir point the way the light travels, hence the minus signs. A lamp fades
// to nothing at its range by a squared ramp: with range 10 and distance 5 it gives (1 - 0.5)^2 =
// 0.25. Shininess runs from 2 at gloss 0 to 2048 at gloss 1. Points outside the shadow map count
// as sunlit. Unlit surfaces skip the lighting but still get emission and fog, and with fog at
// distance times density 1 about 37% of the surface's own colour is left.
const char* kLitFragment = R"(
uniform sampler2D uTex;
uniform sampler2D uGlowTex;  // the emission's texture: the main texture unless it has its own
uniform vec2 uTexOffset;
uniform int uLit;
uniform int uTwoSided;
uniform float uMetallic;
uniform float uGloss;
uniform vec3 uEmission;
uniform vec3 uAmbient;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
// The call's table of point and spot lights: position and range; colour times intensity and
// the cosine of a spot's half cone (below -1.5: a point light); a spot's direction.
uniform vec4 uLightPos[32];
uniform vec4 uLightColor[32];
uniform vec3 uLightDir[32];
uniform vec3 uCamPos;
uniform int uFog;
uniform vec3 uFogColor;
uniform float uFogDensity;
uniform int uShadows;
uniform sampler2DShadow uShadowMap;
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUV;
in vec4 vShadow;
flat in vec4 vColor;
flat in ivec4 vLights;
out vec4 fragColor;

float Shadow() {
    if (uShadows == 0) return 1.0;
    vec3 p = vShadow.xyz / vShadow.w * 0.5 + 0.5;
    if (p.x < 0.0 || p.x > 1.0 || p.y < 0.0 || p.y > 1.0 || p.z > 1.0) return 1.0;
    vec2 texel = 1.0 / vec2(textureSize(uShadowMap, 0));
    float s = 0.0;
    s += texture(uShadowMap, vec3(p.xy + vec2(-0.5, -0.5) * texel, p.z));
    s += texture(uShadowMap, vec3(p.xy + vec2(0.5, -0.5) * texel, p.z));
    s += texture(uShadowMap, vec3(p.xy + vec2(-0.5, 0.5) * texel, p.z));
    s += texture(uShadowMap, vec3(p.xy + vec2(0.5, 0.5) * texel, p.z));
    return s * 0.25;
}

vec3 Shade(vec3 n, vec3 v, vec3 l, vec3 light, vec3 diffuse, vec3 specular, float shininess) {
    float nl = max(dot(n, l), 0.0);
    vec3 h = normalize(l + v);
    return light * nl * (diffuse + specular * pow(max(dot(n, h), 0.0), shininess));
}

void main() {
    vec4 base = vColor * texture(uTex, vUV + uTexOffset);
    vec3 c = base.rgb;
    if (uLit == 1) {
        vec3 n = normalize(vNormal);
        if (uTwoSided == 1 && !gl_FrontFacing) n = -n;  // a leaf or a sheet seen from behind
        vec3 v = normalize(uCamPos - vWorld);
        float shininess = exp2(1.0 + 10.0 * uGloss);
        vec3 diffuse = base.rgb * (1.0 - uMetallic);
        vec3 specular = mix(vec3(0.04), base.rgb, uMetallic) * uGloss;
        c = uAmbient * (base.rgb + specular * 2.0);  // metals catch some of their surroundings
        c += Shade(n, v, -uSunDir, uSunColor * Shadow(), diffuse, specular, shininess);
        for (int i = 0; i < 4; ++i) {
            int k = vLights[i];
            if (k < 0) break;
            vec3 d = uLightPos[k].xyz - vWorld;
            float dist = length(d);
            vec3 l = d / max(dist, 1e-4);
            float att = clamp(1.0 - dist / uLightPos[k].w, 0.0, 1.0);
            att *= att;
            float spotCos = uLightColor[k].w;
            if (spotCos > -1.5) att *= smoothstep(spotCos, spotCos + 0.05, dot(-l, uLightDir[k]));
            c += Shade(n, v, l, uLightColor[k].rgb * att, diffuse, specular, shininess);
        }
    }
    c += uEmission * texture(uGlowTex, vUV + uTexOffset).rgb;
    if (uFog == 1) {
        float d = length(uCamPos - vWorld) * uFogDensity;
        c = mix(uFogColor, c, exp(-d * d));
    }
    fragColor = vec4(c, base.a);
}
)";

// Places vertices with the same model matrix and blend as the lit vertex shader. The two must
// change together, or shadows would drift away from the bodies and meshes that cast them.
const char* kDepthVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 4) in vec4 aJoints;
layout(location = 5) in vec4 aWeights;
uniform mat4 uLightViewProj;
#ifndef SKINNED
uniform mat4 uModel[32];  // one per instance of the draw
#endif
void main() {
#ifdef SKINNED
    mat4 model = aWeights.x * Joint(aJoints.x) + aWeights.y * Joint(aJoints.y) +
                 aWeights.z * Joint(aJoints.z) + aWeights.w * Joint(aJoints.w);
#else
    mat4 model = uModel[gl_InstanceID];
#endif
    gl_Position = uLightViewProj * (model * vec4(aPos, 1.0));
}
)";

// Depth is the result that counts: ShadowMap's framebuffer has its draw buffer set to none, so the
// colour written here is dropped there.
const char* kDepthFragment = R"(
out vec4 fragColor;
void main() { fragColor = vec4(1.0); }
)";

// One triangle that covers the whole viewport, from gl_VertexID alone.
const char* kFullscreenVertex = R"(
out vec2 vNdc;
void main() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    vNdc = p;
    gl_Position = vec4(p, 0.0, 1.0);
}
)";

// Unprojects the pixel on the far and near planes and subtracts, which leaves the view direction
// with the camera's position cancelled out. Fog is strongest at the horizon, 80% at y = 0, and
// fades to none straight up or down. A flash adds 0.6 of its colour just above the horizon, rising
// to all of it overhead, and 0.3 below.
const char* kSkyFragment = R"(
uniform mat4 uInvViewProj;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform int uFog;
uniform vec3 uFogColor;
uniform vec3 uFlash;
in vec2 vNdc;
out vec4 fragColor;
void main() {
    vec4 a = uInvViewProj * vec4(vNdc, 1.0, 1.0);
    vec4 b = uInvViewProj * vec4(vNdc, -1.0, 1.0);
    vec3 dir = normalize(a.xyz / a.w - b.xyz / b.w);
    float y = dir.y;
    vec3 c = y > 0.0 ? mix(uHorizon, uTop, pow(y, 0.6)) : mix(uHorizon, uGround, pow(-y, 0.4));
    if (uFog == 1) c = mix(c, uFogColor, 0.8 * (1.0 - abs(y)));
    c += uFlash * (y > 0.0 ? 0.6 + 0.4 * y : 0.3);  // lightning lights the clouds most
    fragColor = vec4(c, 1.0);
}
)";

// Location 1 is the texture coordinate here but the normal in the mesh layout, so this shader goes
// with batchVao and not with a mesh's vertex array.
const char* kBatchVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
uniform mat4 uMvp;
out vec2 vUV;
out vec4 vColor;
void main() {
    vUV = aUV;
    vColor = aColor;
    gl_Position = uMvp * vec4(aPos, 1.0);
}
)";

// Modes: 0 a texture, 1 a glyph (the atlas holds coverage), 2 a soft disc (particles),
// 3 a ring or dot (the reticle).
const char* kBatchFragment = R"(
uniform sampler2D uTex;
uniform int uMode;
uniform float uInner;
in vec2 vUV;
in vec4 vColor;
out vec4 fragColor;
void main() {
    vec4 c = vColor;
    vec2 p = vUV * 2.0 - 1.0;
    if (uMode == 0) c *= texture(uTex, vUV);
    else if (uMode == 1) c.a *= texture(uTex, vUV).r;
    else if (uMode == 2) c.a *= clamp(1.0 - length(p), 0.0, 1.0);
    else {
        float d = length(p);
        if (d > 1.0 || d < uInner) discard;
    }
    if (c.a <= 0.0) discard;
    fragColor = c;
}
)";

// Lens distortion: an output point at tan-angle t shows what the eye should see at
// t * (1 + k1 r^2 + k2 r^4), so the lens's pincushion cancels; outside the eye image is black.
const char* kDistortFragment = R"(
uniform sampler2D uTex;
uniform vec4 uSrcRect;
uniform vec2 uTanHalf;
uniform float uK1;
uniform float uK2;
in vec2 vNdc;
out vec4 fragColor;
void main() {
    vec2 t = vNdc * uTanHalf;
    float r2 = dot(t, t);
    vec2 s = t * (1.0 + uK1 * r2 + uK2 * r2 * r2) / uTanHalf;
    vec2 uv = s * 0.5 + 0.5;
    if (uv.x < 0.0 || uv.x > 1.0 || uv.y < 0.0 || uv.y > 1.0)
        fragColor = vec4(0.0, 0.0, 0.0, 1.0);
    else
        fragColor = vec4(texture(uTex, uSrcRect.xy + uv * uSrcRect.zw).rgb, 1.0);
}
)";

// Returns 0 on failure, with the driver's log in error and the shader already deleted; error is
// left alone on success. On success the caller owns the shader. A log longer than the buffer is
// cut short.
GLuint Compile(GLenum kind, const std::string& src, std::string* error) {
    GLuint s = glCreateShader(kind);
    const char* text = src.c_str();
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(s, sizeof log - 1, nullptr, log);
        *error = log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

}  // namespace

// Remembers the answer per name, so the driver is asked once. A name the linked program doesn't
// use gives -1, which is remembered too; GL ignores uniform writes to location -1, so callers need
// no check. Locations belong to one linked program, so Build must have succeeded first.
GLint Program::U(const char* name) {
    auto it = uniforms.find(name);
    if (it != uniforms.end()) return it->second;
    GLint loc = glGetUniformLocation(id, name);
    uniforms.emplace(name, loc);
    return loc;
}

// Compiles both stages and links them, prefixing any failure with name so the message tells which
// program broke.
bool Program::Build(const char* name, const std::string& vertex, const std::string& fragment,
                    std::string* error) {
    std::string why;
    GLuint vs = Compile(GL_VERTEX_SHADER, vertex, &why);
    // The fragment stage is tried only after the vertex stage compiled, so why holds the log of
    // the first failure and isn't overwritten.
    GLuint fs = vs ? Compile(GL_FRAGMENT_SHADER, fragment, &why) : 0;
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        *error = std::string(name) + " shader: " + why;
        return false;
    }
    id = glCreateProgram();
    glAttachShader(id, vs);
    glAttachShader(id, fs);
    glLinkProgram(id);
    // The shaders are still attached, so GL only marks them here and frees them when the program
    // is deleted. Deleting before the status check covers the failure path as well.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(id, GL_LINK_STATUS, &ok);
    // A failed link leaves id set, and Release deletes it.
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(id, sizeof log - 1, nullptr, log);
        *error = std::string(name) + " program: " + log;
        return false;
    }
    return true;
}

// The cached locations go with the program: kept, they would be used against the next one built,
// where the same names may sit elsewhere. With id at 0 a repeated call deletes nothing.
void Program::Release() {
    if (id) glDeleteProgram(id);
    id = 0;
    uniforms.clear();
}

// Cheap to call every frame: it returns at once while size and sample count stay the same, and
// otherwise rebuilds the whole set. The scene's colour ends in a plain texture that later passes
// can sample; with more than one sample a second, multisampled framebuffer is made beside it. A
// rebuild leaves one of the new framebuffers bound, so callers must bind their own target
// afterwards.
void SceneBuffer::Ensure(int w, int h, int wantSamples) {
    if (w == width && h == height && wantSamples == samples && fbo) return;
    // Must come before the fields are set, since it zeroes width, height and samples.
    Release();
    width = w;
    height = h;
    samples = wantSamples;
    glGenTextures(1, &color);
    glBindTexture(GL_TEXTURE_2D, color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // There is one level and no mipmaps. GL's default minifying filter expects mipmaps and would
    // leave the texture incomplete, so it has to be replaced.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
    // At 0 or 1 samples msFbo stays 0, which is how Resolve knows there is nothing to copy.
    if (samples > 1) {
        glGenRenderbuffers(1, &msColor);
        glBindRenderbuffer(GL_RENDERBUFFER, msColor);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, w, h);
        glGenRenderbuffers(1, &msDepth);
        glBindRenderbuffer(GL_RENDERBUFFER, msDepth);
        // Sample count and size match the colour buffer above; a framebuffer whose attachments
        // disagree on samples is incomplete.
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, w, h);
        glGenFramebuffers(1, &msFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, msFbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msColor);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                  msDepth);
    }
}

// Averages the multisampled colour into the texture, so it belongs after the scene is drawn and
// before the texture is read. It changes both the read and the draw framebuffer bindings and
// doesn't restore them.
void SceneBuffer::Resolve() const {
    if (!msFbo) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, msFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
    // Source and destination rectangles are the same because a multisample resolve can't scale on
    // GLES. Only colour is copied: the depth buffer on fbo doesn't receive the scene's depth.
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

// Zeroing the names makes a repeated call harmless, and with fbo at 0 the next Ensure rebuilds
// even for the same size.
void SceneBuffer::Release() {
    if (fbo) glDeleteFramebuffers(1, &fbo);
    if (color) glDeleteTextures(1, &color);
    if (depth) glDeleteRenderbuffers(1, &depth);
    if (msFbo) glDeleteFramebuffers(1, &msFbo);
    if (msColor) glDeleteRenderbuffers(1, &msColor);
    if (msDepth) glDeleteRenderbuffers(1, &msDepth);
    fbo = color = depth = msFbo = msColor = msDepth = 0;
    width = height = samples = 0;
}

// Makes a square depth texture that is both drawn into and sampled. As with SceneBuffer, an
// unchanged size returns early and a rebuild leaves the new framebuffer bound.
void ShadowMap::Ensure(int want) {
    if (want == size && fbo) return;
    Release();
    size = want;
    glGenTextures(1, &depth);
    glBindTexture(GL_TEXTURE_2D, depth);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_INT, nullptr);
    // Linear filtering together with the compare mode below blends the results of neighbouring
    // comparisons, not the depths, which softens the edge of each of the four taps in the lit
    // shader.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // A sampler2DShadow reading a depth texture without a compare mode gives undefined results.
    // With LEQUAL a tap returns 1, lit, where the fragment is no farther from the light than the
    // stored depth.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depth, 0);
    // There is no colour attachment, and desktop GL 3.3 treats a framebuffer whose draw or read
    // buffer names a missing one as incomplete. GLES has no glDrawBuffer, so the array form is
    // used with one entry.
    GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
}

void ShadowMap::Release() {
    if (fbo) glDeleteFramebuffers(1, &fbo);
    if (depth) glDeleteTextures(1, &depth);
    fbo = depth = 0;
    size = 0;
}

// Returns false at the first program that fails, with its message in error and before any buffer
// or texture is made. ready is set only at the very end.
bool GpuResources::Init() {
#if defined(__EMSCRIPTEN__)
    // A browser build runs on WebGL, which takes the ES shader dialect, so there is nothing to
    // ask.
    desktop = false;
#else
    // epoxy answers from the current context, so one must be current by now.
    desktop = epoxy_is_desktop_gl();
#endif
    std::string header = desktop ? kDesktopHeader : kEsHeader;
    std::string fullscreen = header + kFullscreenVertex;
    // The define follows the version header, which has to stay first. Only vertex stages get it:
    // both builds share the same fragment shaders, as skinning ends once the vertex is placed.
    std::string skinned = header + kSkinnedDefine;
    if (!lit.Build("lit", header + kLitVertex, header + kLitFragment, &error) ||
        !litSkinned.Build("skinned lit", skinned + kLitVertex, header + kLitFragment, &error) ||
        !depthOnly.Build("depth", header + kDepthVertex, header + kDepthFragment, &error) ||
        !depthSkinned.Build("skinned depth", skinned + kDepthVertex, header + kDepthFragment,
                            &error) ||
        !sky.Build("sky", fullscreen, header + kSkyFragment, &error) ||
        !batch.Build("batch", header + kBatchVertex, header + kBatchFragment, &error) ||
        !distort.Build("distortion", fullscreen, header + kDistortFragment, &error))
        return false;
    // A core context refuses to draw without a vertex array bound, even when the shader reads no
    // attributes, as with the fullscreen triangle.
    glGenVertexArrays(1, &emptyVao);

    glGenVertexArrays(1, &batchVao);
    glGenBuffers(1, &batchVbo);
    glGenBuffers(1, &batchIbo);
    // The vertex array records the index buffer when it is bound, and each attribute's buffer when
    // its pointer is set. It must therefore be bound first, and batchVbo must be bound before the
    // pointer calls. DrawQuads relies on this and sets up no attributes.
    glBindVertexArray(batchVao);
    glBindBuffer(GL_ARRAY_BUFFER, batchVbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, batchIbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(BatchVertex), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(BatchVertex),
                          reinterpret_cast<void*>(offsetof(BatchVertex, u)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(BatchVertex),
                          reinterpret_cast<void*>(offsetof(BatchVertex, r)));
    // Unbound so that a later index buffer binding elsewhere doesn't replace the one recorded
    // here.
    glBindVertexArray(0);

    // Multiplying by white changes nothing, so one white texel serves for surfaces without a
    // texture and for images that fail to load, and the shaders need no special case.
    const uint8_t px[4] = {255, 255, 255, 255};
    glGenTextures(1, &white);
    glBindTexture(GL_TEXTURE_2D, white);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // Storage only, with no contents yet. Joint() reads columns 4j to 4j + 3 of an instance's row,
    // so joint 5 takes texels 20 to 23. Nearest filtering is required, since GLES 3.0 can't filter
    // 32-bit float textures and would treat this one as incomplete.
    glGenTextures(1, &palette);
    glBindTexture(GL_TEXTURE_2D, palette);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, kPaletteWidth, kPaletteRows, 0, GL_RGBA, GL_FLOAT,
                 nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    shadow.Ensure(16);  // always bound, so the lit shader's shadow sampler has a depth texture
    ready = true;
    return true;
}

void GpuResources::Release() {
    lit.Release();
    litSkinned.Release();
    depthOnly.Release();
    depthSkinned.Release();
    sky.Release();
    batch.Release();
    distort.Release();
    for (auto& [id, m] : meshes) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
    }
    meshes.clear();
    // Paths that failed to load share the white texture's name. Skipping them here keeps it from
    // being deleted once per failed path; it goes on its own further down, so white must still
    // hold its name at this point.
    for (auto& [path, t] : textures)
        if (t.id != white) glDeleteTextures(1, &t.id);
    textures.clear();
    if (palette) glDeleteTextures(1, &palette);
    palette = 0;
    if (font.texture) glDeleteTextures(1, &font.texture);
    // Clears the tried flag along with the baked atlas, so a later LoadFont reads the file again.
    font = Font{};
    if (white) glDeleteTextures(1, &white);
    if (emptyVao) glDeleteVertexArrays(1, &emptyVao);
    if (batchVao) glDeleteVertexArrays(1, &batchVao);
    if (batchVbo) glDeleteBuffers(1, &batchVbo);
    if (batchIbo) glDeleteBuffers(1, &batchIbo);
    white = emptyVao = batchVao = batchVbo = batchIbo = 0;
    scene.Release();
    shadow.Release();
    ready = false;
}

// Looks the mesh up by id and uploads it only when the id is new. Vertices changed under an id
// already here are not seen, and persistent counts only on the first call. The reference points
// into meshes, so don't hold it across PruneMeshes or Release.
const GpuMesh& GpuResources::Upload(const std::shared_ptr<const Mesh>& mesh, bool persistent) {
    auto it = meshes.find(mesh->id);
    if (it != meshes.end()) return it->second;
    GpuMesh g;
    // The entry watches the mesh without keeping it alive, which is what lets PruneMeshes notice
    // that its last user has gone.
    g.owner = mesh;
    g.persistent = persistent;
    g.indexCount = GLsizei(mesh->indices.size());
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ibo);
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(mesh->vertices.size() * sizeof(MeshVertex)),
                 mesh->vertices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(mesh->indices.size() * sizeof(uint32_t)),
                 mesh->indices.data(), GL_STATIC_DRAW);
    // Locations must match the lit and depth shaders. Those read position, normal, uv, joints and
    // weights; the tangent at 3 is supplied but not read by them. Joint indices arrive as floats,
    // and Joint() adds 0.5 before truncating so that 2.9999 still means joint 2 + 1.
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<void*>(offsetof(MeshVertex, uv)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<void*>(offsetof(MeshVertex, tangent)));
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(4, 4, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<void*>(offsetof(MeshVertex, joints)));
    glEnableVertexAttribArray(5);
    glVertexAttribPointer(5, 4, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<void*>(offsetof(MeshVertex, weights)));
    glBindVertexArray(0);
    return meshes.emplace(mesh->id, g).first->second;
}

// Frees the buffers of meshes that no shared_ptr holds any more; persistent ones stay until
// Release. erase returns the next entry, so the loop steps forward itself only when it keeps one.
void GpuResources::PruneMeshes() {
    for (auto it = meshes.begin(); it != meshes.end();) {
        if (!it->second.persistent && it->second.owner.expired()) {
            glDeleteVertexArrays(1, &it->second.vao);
            glDeleteBuffers(1, &it->second.vbo);
            glDeleteBuffers(1, &it->second.ibo);
            it = meshes.erase(it);
        } else {
            ++it;
        }
    }
}

// An empty path gives white even if an image is passed, and a path already cached wins over the
// image. Only a path seen for the first time without an image is read from disk. error is written
// only when that read or decode fails, and the caller still gets a usable texture.
GLuint GpuResources::Texture(const std::string& path, const TextureImage* image,
                             std::string* error) {
    if (path.empty()) return white;
    if (auto it = textures.find(path); it != textures.end()) return it->second.id;
    if (image) return Upload(path, image->rgba.data(), image->width, image->height);
    // A regular file only, its size read from its header before any pixel is decoded.
    std::string bytes, reason;
    TextureImage decoded;
    // The decode runs only if the read succeeded, so reason comes from whichever step failed.
    if (ReadRegularFile(path, kMaxTextureFileBytes, &bytes, &reason) != FileRead::Ok ||
        !DecodeTexture(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
                       &decoded, &reason)) {
        *error = "cannot read image " + path + ": " + reason;
        textures.emplace(path, GpuTexture{white, 1, 1});  // one line per file, not per frame
        return white;
    }
    return Upload(path, decoded.rgba.data(), decoded.width, decoded.height);
}

// Expects w * h * 4 bytes of RGBA, tightly packed, and stores the new texture under key. An
// existing entry would not be replaced, so Texture looks the key up before it calls here.
GLuint GpuResources::Upload(const std::string& key, const uint8_t* topRowFirst, int w, int h) {
    // Images start at the top row; GL textures at the bottom one.
    std::vector<uint8_t> flipped(size_t(w) * size_t(h) * 4);
    // With h = 4, row 0 of the copy comes from source row 3 and row 3 from source row 0. Four-byte
    // pixels keep each row a multiple of 4 bytes, which suits GL's default unpack alignment.
    for (int y = 0; y < h; ++y)
        std::memcpy(&flipped[size_t(y) * size_t(w) * 4],
                    &topRowFirst[size_t(h - 1 - y) * size_t(w) * 4], size_t(w) * 4);
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, flipped.data());
    // The minifying filter below reads mipmaps, so without this call the texture would be
    // incomplete.
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Repeating lets coordinates run past 1, both for tiling and for the offset the lit shader
    // adds.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    textures.emplace(key, GpuTexture{id, w, h});
    return id;
}

// Tries once until Release: later calls return the first outcome whatever path they pass, and a
// failure fills error only that first time, so a missing font isn't read again every frame.
bool GpuResources::LoadFont(const std::string& path, std::string* error) {
    if (font.tried) return font.ok;
    font.tried = true;
    std::string bytes, why;
    if (ReadRegularFile(path, kMaxFontBytes, &bytes, &why) != FileRead::Ok) {
        *error = "cannot read font " + path + ": " + why;
        return false;
    }
    if (!BakeFontAtlas(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
                       Font::kPixelHeight, Font::kAtlas, Font::kFirst, Font::kCount, &font.atlas,
                       &why)) {
        *error = "cannot use font " + path + ": " + why;
        return false;
    }
    glGenTextures(1, &font.texture);
    glBindTexture(GL_TEXTURE_2D, font.texture);
    // The atlas has one byte a pixel. With the default alignment of 4, GL would expect padding
    // after rows whose width isn't a multiple of 4 and read them skewed. The default is put back
    // afterwards because it is global state that other uploads use.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // A single red channel holds the coverage, which the batch shader's glyph mode reads as .r and
    // multiplies into alpha.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, Font::kAtlas, Font::kAtlas, 0, GL_RED, GL_UNSIGNED_BYTE,
                 font.atlas.pixels.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    font.ok = true;
    return true;
}

// Takes four vertices a quad, listed around its edge, and draws them in one call with whatever
// program, uniforms and textures are bound. Vertices left over after the last full four are not
// drawn: 10 vertices make 2 quads.
void GpuResources::DrawQuads(const std::vector<BatchVertex>& vertices) {
    size_t quads = vertices.size() / 4;
    if (quads == 0) return;
    glBindVertexArray(batchVao);
    if (quads > batchCapacity) {
        // The index pattern is the same for any batch, so it is rebuilt only when a batch outgrows
        // it. The floor of 256 quads, 1536 indices, saves small batches from growing it step by
        // step.
        batchCapacity = std::max<size_t>(quads, 256);
        std::vector<uint32_t> idx;
        idx.reserve(batchCapacity * 6);
        // Each quad is split along the diagonal from its first to its third corner; quad 1 gives
        // 4, 5, 6 and 4, 6, 7.
        for (uint32_t q = 0; q < batchCapacity; ++q)
            idx.insert(idx.end(), {q * 4, q * 4 + 1, q * 4 + 2, q * 4, q * 4 + 2, q * 4 + 3});
        // batchVao is bound here, so this binding is recorded in it.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, batchIbo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(idx.size() * sizeof(uint32_t)), idx.data(),
                     GL_STATIC_DRAW);
    }
    glBindBuffer(GL_ARRAY_BUFFER, batchVbo);
    // Giving the buffer new storage on each call lets the driver leave the old contents to draws
    // still in flight instead of waiting for them.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(BatchVertex)),
                 vertices.data(), GL_STREAM_DRAW);
    glDrawElements(GL_TRIANGLES, GLsizei(quads * 6), GL_UNSIGNED_INT, nullptr);
    glBindVertexArray(0);
}

}  // namespace engine::render_detail
