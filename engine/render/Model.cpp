/*
 * Turns a binary glTF file into a Model: meshes with materials, a checked node tree and skins,
 * refusing a file it cannot read with a one-line reason. LoadModel reads the bytes, ReadModel has
 * tinygltf parse them with file access closed off and DecodeImage as its image decoder, then
 * Reader converts the result in a fixed order: images, materials, meshes, nodes, skins. Each step
 * uses indices into what earlier steps filled, so the order matters. ModelLibrary keeps one result
 * per full path behind a lock, failures included, and the field reader at the end fetches models
 * from it, or only tests the file when there is no world.
 */
#include "engine/render/Model.h"

#include <stb_image.h>
#include <tiny_gltf.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <glm/gtc/type_ptr.hpp>
#include <glm/gtx/matrix_decompose.hpp>

#include "engine/core/Files.h"
#include "engine/core/PngCheck.h"

namespace engine {

namespace {

// 67,108,864 bytes. The limit is given to the file read and tested again in ReadModel, where it
// also keeps the cast of the size to unsigned lossless.
constexpr size_t kMaxModelBytes = 64u << 20;
// 1,048,576, counted over all primitives of one mesh together. It stays well below 2^24, up to
// which a float holds every whole number, and ReadIndices relies on that because indices pass
// through floats.
constexpr size_t kMaxVertices = 1u << 20;  // a mesh's
constexpr size_t kMaxNodes = 4096;
constexpr int kMaxTextureSide = 4096;

// Returns false so that a caller can write the reason and leave in one statement. The old text is
// replaced, not extended, so callers that want to say where it happened put their prefix in front
// afterwards. `why` must not be null.
bool Fail(std::string* why, std::string what) {
    *why = std::move(what);
    return false;
}

// The file may name nothing outside itself.
bool NoFileExists(const std::string&, void*) {
    return false;
}
// Hands the path back as it is, with nothing in it expanded.
std::string SameFilePath(const std::string& path, void*) {
    return path;
}
// Adds to the message instead of replacing it, since tinygltf gathers its complaints in one
// string; ReadModel tidies that string before passing it on.
bool NoFileRead(std::vector<unsigned char>*, std::string* err, const std::string& path, void*) {
    if (err) *err += "refers to the file \"" + path + "\" outside it";
    return false;
}
bool NoFileWrite(std::string*, const std::string&, const std::vector<unsigned char>&, void*) {
    return false;
}

// Embedded PNGs, checked whole and their size read from the header before any pixel is
// decoded.
// The model being read is passed along: tinygltf hands over an image's buffer view without
// checking that it lies inside its buffer, so that is checked here before a byte is read.
bool DecodeImage(tinygltf::Image* image, const int index, std::string* err, std::string*, int, int,
                 const unsigned char* bytes, int size, void* model) {
    int w = 0, h = 0, n = 0;
    // Adds to tinygltf's own error text and returns false, which makes the whole load fail.
    auto fail = [&](const std::string& what) {
        if (err) *err += "image " + std::to_string(index) + ": " + what;
        return false;
    };
    bool inside = image->bufferView < 0;  // a data link, decoded by tinygltf into its own bytes
    const auto at = reinterpret_cast<uintptr_t>(bytes);
    // This needs the buffers to be in the model before its images are decoded, and the pointer
    // given to SetImageLoader to be the very model that is being filled.
    for (const tinygltf::Buffer& b : static_cast<const tinygltf::Model*>(model)->buffers) {
        const auto from = reinterpret_cast<uintptr_t>(b.data.data()), to = from + b.data.size();
        // The size is compared with the room left, so no sum can wrap around. With a buffer from
        // 1000 to 1100, an image at 1090 has room for 10 bytes, and a size of 20 is refused.
        if (size >= 0 && at >= from && at <= to && size_t(size) <= to - at) inside = true;
    }
    if (!inside) return fail("its buffer view runs past the end of its buffer");
    // A negative size is taken as 0 here, because as a size_t it would become a huge length.
    if (const char* problem = PngProblem(std::span(bytes, size_t(std::max(size, 0)))))
        return fail(problem);
    if (!stbi_info_from_memory(bytes, size, &w, &h, &n))
        return fail(stbi_failure_reason() ? stbi_failure_reason() : "not an image");
    // At the limit, 4096 x 4096 pixels of 4 bytes come to 64 MiB, which bounds what one image can
    // take once decoded.
    if (w <= 0 || h <= 0 || w > kMaxTextureSide || h > kMaxTextureSide)
        return fail("larger than " + std::to_string(kMaxTextureSide) + " pixels a side");
    // The last argument asks for four channels whatever the file has. `n` still receives the
    // file's own channel count, which is why the component count below is set to 4 and not to `n`.
    stbi_uc* pixels = stbi_load_from_memory(bytes, size, &w, &h, &n, 4);
    if (!pixels) return fail(stbi_failure_reason() ? stbi_failure_reason() : "cannot decode");
    image->width = w;
    image->height = h;
    image->component = 4;
    image->bits = 8;
    image->pixel_type = TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE;
    // The pixels are copied into the image, so stb's buffer has to be released here.
    image->image.assign(pixels, pixels + size_t(w) * size_t(h) * 4);
    stbi_image_free(pixels);
    return true;
}

// Names an embedded image by its pixels, so two files (or two loads of one) never share a
// texture that differs and the same pixels are uploaded once.
std::string ContentKey(const TextureImage& image) {
    // Each byte is folded in by an xor and then a multiplication, so the order of the bytes counts
    // as well as their values.
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](uint8_t b) { h = (h ^ b) * 1099511628211ull; };
    for (uint8_t b : image.rgba) mix(b);
    // The size is part of the key because the same bytes can form different pictures: 64 bytes are
    // a 4 x 4 image or a 2 x 8 one.
    for (int v : {image.width, image.height})
        for (int k = 0; k < 4; ++k) mix(uint8_t(v >> (8 * k)));
    // Sixteen hexadecimal digits and the closing zero.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

// Numbers in one element of an accessor type. Types not listed, such as the smaller matrices, give
// 0, which no caller of ReadAccessor asks for, so they are refused there as a mismatch.
int ComponentsOf(int type) {
    switch (type) {
        case TINYGLTF_TYPE_SCALAR:
            return 1;
        case TINYGLTF_TYPE_VEC2:
            return 2;
        case TINYGLTF_TYPE_VEC3:
            return 3;
        case TINYGLTF_TYPE_VEC4:
            return 4;
        case TINYGLTF_TYPE_MAT4:
            return 16;
        default:
            return 0;
    }
}

// Bytes of one number; 0 marks a component type that ReadAccessor refuses.
int BytesOf(int componentType) {
    switch (componentType) {
        case TINYGLTF_COMPONENT_TYPE_BYTE:
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
            return 1;
        case TINYGLTF_COMPONENT_TYPE_SHORT:
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
            return 2;
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
        case TINYGLTF_COMPONENT_TYPE_FLOAT:
            return 4;
        default:
            return 0;
    }
}

// Reads accessor `index` as `want` numbers an element into `out` (integers as their value, or
// scaled to 0..1 when the accessor is normalized), after checking that every byte it names
// lies inside its buffer.
bool ReadAccessor(const tinygltf::Model& m, int index, int want, std::vector<float>* out,
                  std::string* why, const char* what) {
    auto fail = [&](const std::string& reason) {
        return Fail(why, std::string(what) + " accessor " + std::to_string(index) + ": " + reason);
    };
    if (index < 0 || size_t(index) >= m.accessors.size()) return fail("does not exist");
    const tinygltf::Accessor& a = m.accessors[size_t(index)];
    if (a.sparse.isSparse) return fail("sparse accessors are not read");
    const int comps = ComponentsOf(a.type);
    const int size = BytesOf(a.componentType);
    if (comps != want)
        return fail("has " + std::to_string(comps) + " numbers an element, not " +
                    std::to_string(want));
    if (size == 0) return fail("has an unknown component type");
    // Tested before the output is sized, so a count made up in the file cannot ask for any amount
    // of memory. The limit is 4,194,304 elements.
    if (a.count > kMaxVertices * 4)
        return fail("more than " + std::to_string(kMaxVertices * 4) + " elements");
    out->assign(a.count * size_t(comps), 0.f);
    if (a.count == 0 || a.bufferView < 0) return true;  // no view: all zeros, as glTF has it
    if (size_t(a.bufferView) >= m.bufferViews.size()) return fail("names no buffer view");
    const tinygltf::BufferView& v = m.bufferViews[size_t(a.bufferView)];
    if (v.buffer < 0 || size_t(v.buffer) >= m.buffers.size()) return fail("names no buffer");
    const std::vector<unsigned char>& data = m.buffers[size_t(v.buffer)].data;
    const size_t element = size_t(comps) * size_t(size);
    // A stride of 0 means the elements are packed one after another. Interleaved data has a larger
    // one: a position and a normal side by side give elements of 12 bytes at a stride of 24.
    const size_t stride = v.byteStride ? v.byteStride : element;
    if (stride < element) return fail("its elements overlap");
    if (v.byteOffset > data.size() || v.byteLength > data.size() - v.byteOffset)
        return fail("its view runs past the end of the buffer");
    // Written with subtractions and a division so that nothing overflows. For a view of 36 bytes
    // with 12-byte elements packed from offset 0, (36 - 0 - 12) / 12 = 2 is the last index that
    // fits, so a count of 3 passes and 4 fails. The count is not 0 here, so count - 1 cannot wrap.
    if (a.byteOffset > v.byteLength || element > v.byteLength - a.byteOffset ||
        a.count - 1 > (v.byteLength - a.byteOffset - element) / stride)
        return fail("runs past the end of its view");
    const unsigned char* base = data.data() + v.byteOffset + a.byteOffset;
    for (size_t i = 0; i < a.count; ++i) {
        const unsigned char* e = base + i * stride;
        for (int c = 0; c < comps; ++c) {
            const unsigned char* p = e + size_t(c) * size_t(size);
            float x = 0;
            switch (a.componentType) {
                case TINYGLTF_COMPONENT_TYPE_FLOAT:
                    // Copied byte by byte because the offsets come from the file and need not be
                    // aligned for a float.
                    std::memcpy(&x, p, 4);
                    if (!std::isfinite(x)) return fail("holds a number that is not finite");
                    break;
                case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
                    x = float(*p) / (a.normalized ? 255.f : 1.f);
                    break;
                case TINYGLTF_COMPONENT_TYPE_BYTE:
                    // A signed byte reaches -128, and -128 / 127 is slightly below -1, hence the
                    // clamp; the 16-bit case below does the same for -32768.
                    x = a.normalized ? std::max(float(int8_t(*p)) / 127.f, -1.f)
                                     : float(int8_t(*p));
                    break;
                case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
                    uint16_t u;
                    std::memcpy(&u, p, 2);
                    x = float(u) / (a.normalized ? 65535.f : 1.f);
                    break;
                }
                case TINYGLTF_COMPONENT_TYPE_SHORT: {
                    int16_t s;
                    std::memcpy(&s, p, 2);
                    x = a.normalized ? std::max(float(s) / 32767.f, -1.f) : float(s);
                    break;
                }
                case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
                    uint32_t u;
                    std::memcpy(&u, p, 4);
                    x = float(u);
                    break;
                }
            }
            (*out)[i * size_t(comps) + size_t(c)] = x;
        }
    }
    return true;
}

// The indices of a primitive, each checked against its vertex count.
bool ReadIndices(const tinygltf::Model& m, const tinygltf::Primitive& p, size_t vertexCount,
                 std::vector<uint32_t>* out, std::string* why) {
    out->clear();
    // A primitive without indices uses its vertices in order, each three making a triangle.
    if (p.indices < 0) {
        for (size_t i = 0; i < vertexCount; ++i) out->push_back(uint32_t(i));
    } else {
        // Refused because a value such as 1.5 would otherwise be cut to 1 without a word. The
        // range test only guards this look at the type; an accessor that does not exist is
        // reported by ReadAccessor.
        if (size_t(p.indices) < m.accessors.size() &&
            m.accessors[size_t(p.indices)].componentType == TINYGLTF_COMPONENT_TYPE_FLOAT)
            return Fail(why, "indices accessor " + std::to_string(p.indices) + ": not integers");
        std::vector<float> v;
        if (!ReadAccessor(m, p.indices, 1, &v, why, "indices")) return false;
        for (float x : v) {
            // Comparing floats is exact enough: an accepted index is below the vertex count, where
            // whole numbers have exact floats, and a larger one that gets rounded still lies past
            // the count.
            if (x < 0 || size_t(x) >= vertexCount)
                return Fail(why, "an index past the primitive's " + std::to_string(vertexCount) +
                                     " vertices");
            out->push_back(uint32_t(x));
        }
    }
    if (out->size() % 3 != 0) return Fail(why, "a triangle list that does not end on a triangle");
    return true;
}

// Takes element `i` from a flat array as ReadAccessor fills it, as the two functions below do for
// 3 and 4 numbers. None of them checks the range; ReadMesh compares the array lengths before
// calling them.
glm::vec2 Vec2At(const std::vector<float>& v, size_t i) {
    return {v[i * 2], v[i * 2 + 1]};
}
glm::vec3 Vec3At(const std::vector<float>& v, size_t i) {
    return {v[i * 3], v[i * 3 + 1], v[i * 3 + 2]};
}
glm::vec4 Vec4At(const std::vector<float>& v, size_t i) {
    return {v[i * 4], v[i * 4 + 1], v[i * 4 + 2], v[i * 4 + 3]};
}

// Holds the parsed file and the model under construction for one run of ReadModel. The file, the
// name and the model are references, so they must outlive the reader.
struct Reader {
    const tinygltf::Model& g;
    const std::string& name;
    Model& out;
    std::string* why;
    // In the order of the file's images, as a texture names its image by that position;
    // `materials` likewise follows the order of the file's materials.
    std::vector<std::shared_ptr<const TextureImage>> images;
    std::vector<MaterialRef> materials;
    // Stands in for a primitive that names no material or one that is not there. ReadMaterials
    // makes it, so that has to run before ReadMesh.
    MaterialRef plain;

    // Follows texture to image. An index that leads nowhere gives null and the material goes
    // without that picture; the model is not refused for it.
    std::shared_ptr<const TextureImage> Image(int textureIndex) {
        if (textureIndex < 0 || size_t(textureIndex) >= g.textures.size()) return nullptr;
        int source = g.textures[size_t(textureIndex)].source;
        if (source < 0 || size_t(source) >= images.size()) return nullptr;
        return images[size_t(source)];
    }

    bool ReadImages() {
        for (const tinygltf::Image& im : g.images) {
            // The factor 4 below is the bytes per pixel that DecodeImage leaves. An image that did
            // not come through it in that form stops here, so later code can rely on width x
            // height x 4 bytes.
            if (im.image.empty() || im.component != 4 || im.bits != 8 ||
                im.image.size() != size_t(im.width) * size_t(im.height) * 4)
                return Fail(why, "image \"" + im.name + "\" holds no decoded RGBA pixels");
            auto t = std::make_shared<TextureImage>();
            t->width = im.width;
            t->height = im.height;
            t->rgba = im.image;
            images.push_back(std::move(t));
        }
        return true;
    }

    void ReadMaterials() {
        for (size_t i = 0; i < g.materials.size(); ++i) {
            const tinygltf::Material& gm = g.materials[i];
            // Only "BLEND" gives the transparent shader; an alpha mode of "MASK" is drawn as Lit,
            // like "OPAQUE".
            auto m = std::make_shared<Material>(gm.alphaMode == "BLEND" ? ShaderKind::Transparent
                                                                        : ShaderKind::Lit);
            m->name = gm.name;
            const auto& pbr = gm.pbrMetallicRoughness;
            if (pbr.baseColorFactor.size() == 4)
                m->color = {float(pbr.baseColorFactor[0]), float(pbr.baseColorFactor[1]),
                            float(pbr.baseColorFactor[2]), float(pbr.baseColorFactor[3])};
            if (auto image = Image(pbr.baseColorTexture.index)) {
                m->mainImage = image;
                // The texture's name joins the model's name to the key of its pixels, so two
                // materials of one model using the same picture get the same name.
                m->mainTexture = name + "#" + ContentKey(*image);
            }
            if (auto glow = Image(gm.emissiveTexture.index)) {
                m->emissionImage = glow;
                m->emissionTexture = name + "#" + ContentKey(*glow);
            }
            if (gm.doubleSided) m->SetInt("_Cull", 0);
            m->SetFloat("_Metallic", std::clamp(float(pbr.metallicFactor), 0.f, 1.f));
            // Glossiness is the opposite of roughness: a roughness of 0.3 gives 0.7.
            m->SetFloat("_Glossiness", 1.f - std::clamp(float(pbr.roughnessFactor), 0.f, 1.f));
            // Emission is switched on only by a factor above zero. The factor multiplies the
            // emissive picture and is black by default in glTF, so a picture alone does not make
            // the material glow.
            if (gm.emissiveFactor.size() == 3 &&
                gm.emissiveFactor[0] + gm.emissiveFactor[1] + gm.emissiveFactor[2] > 0) {
                m->EnableKeyword("_EMISSION");
                m->SetColor("_EmissionColor",
                            {float(gm.emissiveFactor[0]), float(gm.emissiveFactor[1]),
                             float(gm.emissiveFactor[2]), 1});
            }
            materials.push_back(std::move(m));
        }
        plain = std::make_shared<Material>(ShaderKind::Lit, Color{0.8f, 0.8f, 0.8f, 1});
    }

    // Joins all primitives of a glTF mesh into one vertex and one index array. Each primitive adds
    // one SubMesh and one entry in `mm->materials`, so the two lists run in parallel and must be
    // extended together.
    bool ReadMesh(const tinygltf::Mesh& gm, ModelMesh* mm) {
        auto mesh = std::make_shared<Mesh>();
        mm->name = gm.name;
        bool first = true;
        for (const tinygltf::Primitive& p : gm.primitives) {
            if (p.mode != TINYGLTF_MODE_TRIANGLES)
                return Fail(why, "mesh \"" + gm.name + "\": only triangle primitives are drawn");
            auto attribute = [&](const char* key) {
                auto it = p.attributes.find(key);
                return it == p.attributes.end() ? -1 : it->second;
            };
            if (attribute("POSITION") < 0)
                return Fail(why, "mesh \"" + gm.name + "\": a primitive without POSITION");
            std::vector<float> pos, nor, uv, tan, joints, weights;
            std::string where = "mesh \"" + gm.name + "\": ";
            auto read = [&](const char* key, int comps, std::vector<float>* v) {
                int a = attribute(key);
                // A missing attribute counts as success and leaves its array empty; further down,
                // an empty array selects the default for that attribute.
                if (a < 0) return true;
                if (!ReadAccessor(g, a, comps, v, why, key)) {
                    *why = where + *why;
                    return false;
                }
                return true;
            };
            if (!read("POSITION", 3, &pos) || !read("NORMAL", 3, &nor) ||
                !read("TEXCOORD_0", 2, &uv) || !read("TANGENT", 4, &tan) ||
                !read("JOINTS_0", 4, &joints) || !read("WEIGHTS_0", 4, &weights))
                return false;
            const size_t n = pos.size() / 3;
            if (mesh->vertices.size() + n > kMaxVertices)
                return Fail(why, where + "more than " + std::to_string(kMaxVertices) + " vertices");
            // The positions set the vertex count, and any other attribute must be absent or match
            // it, since the vertex loop indexes all arrays with the same `i`.
            auto sized = [&](const std::vector<float>& v, size_t comps) {
                return v.empty() || v.size() == n * comps;
            };
            if (!sized(nor, 3) || !sized(uv, 2) || !sized(tan, 4) || !sized(joints, 4) ||
                !sized(weights, 4))
                return Fail(why, where + "attributes of different vertex counts");
            const bool skinned = !joints.empty() && !weights.empty();
            if (!joints.empty() != !weights.empty())
                return Fail(why, where + "JOINTS_0 without WEIGHTS_0 or the other way round");
            // A mesh has a single `skinned` flag, so its primitives must agree. The flag starts as
            // false, and without `first` a skinned opening primitive would be refused.
            if (!first && skinned != mesh->skinned)
                return Fail(why, where + "mixes skinned and rigid primitives");
            first = false;
            mesh->skinned = skinned;
            std::vector<uint32_t> idx;
            if (!ReadIndices(g, p, n, &idx, why)) {
                *why = where + *why;
                return false;
            }
            // Where this primitive's vertices begin in the joined array. Its own indices count
            // from 0, so after 100 earlier vertices its index 5 becomes 105.
            const auto base = uint32_t(mesh->vertices.size());
            for (size_t i = 0; i < n; ++i) {
                MeshVertex v;
                v.position = Vec3At(pos, i);
                v.normal = nor.empty() ? glm::vec3(0.f) : Vec3At(nor, i);
                glm::vec2 t = uv.empty() ? glm::vec2(0.f) : Vec2At(uv, i);
                v.uv = {t.x, 1.f - t.y};  // our textures start at the bottom row
                if (!tan.empty()) v.tangent = Vec4At(tan, i);
                if (skinned) {
                    v.joints = Vec4At(joints, i);
                    // Negative weights are raised to 0 and the rest scaled to a sum of 1: four
                    // weights of 0.5 become 0.25 each. If nearly nothing is left, the vertex
                    // follows its first joint alone, which avoids a division by zero.
                    glm::vec4 w = glm::max(Vec4At(weights, i), glm::vec4(0.f));
                    float sum = w.x + w.y + w.z + w.w;
                    v.weights = sum > 1e-6f ? w / sum : glm::vec4(1, 0, 0, 0);
                    // Keeps the highest joint that really moves a vertex, plus one; slots of
                    // weight 0 do not count. ReadSkins compares the result with the size of the
                    // skin.
                    for (int k = 0; k < 4; ++k)
                        if (v.weights[k] > 0)
                            mm->jointCount = std::max(mm->jointCount, int(v.joints[k]) + 1);
                }
                mesh->vertices.push_back(v);
            }
            if (nor.empty()) {  // smooth normals from the faces around each vertex
                for (size_t k = 0; k + 2 < idx.size(); k += 3) {
                    MeshVertex* tri[3] = {&mesh->vertices[base + idx[k]],
                                          &mesh->vertices[base + idx[k + 1]],
                                          &mesh->vertices[base + idx[k + 2]]};
                    // The cross product is left unnormalized on purpose of the sum: its length is
                    // twice the triangle's area, so large faces turn a shared normal more than
                    // small ones.
                    glm::vec3 face = glm::cross(tri[1]->position - tri[0]->position,
                                                tri[2]->position - tri[0]->position);
                    for (MeshVertex* v : tri) v->normal += face;
                }
            }
            for (size_t i = base; i < mesh->vertices.size(); ++i) {
                glm::vec3& nrm = mesh->vertices[i].normal;
                float len = glm::length(nrm);
                // Also covers normals read from the file. A vertex with no usable normal, such as
                // one that no triangle uses, gets straight up instead of a division by zero.
                nrm = len > 1e-12f ? nrm / len : glm::vec3(0, 1, 0);
            }
            // Has to be made before the indices are appended, since the current length of the list
            // is where this range starts.
            SubMesh sub{uint32_t(mesh->indices.size()), uint32_t(idx.size())};
            for (uint32_t i : idx) mesh->indices.push_back(base + i);
            mesh->subMeshes.push_back(sub);
            bool known = p.material >= 0 && size_t(p.material) < materials.size();
            mm->materials.push_back(known ? materials[size_t(p.material)] : plain);
        }
        if (mesh->vertices.empty()) return Fail(why, "mesh \"" + gm.name + "\" has no vertices");
        mesh->ComputeBounds();
        // Copies are made from the finished geometry, so this comes after the last primitive. From
        // here on the mesh is shared as const.
        mesh->lod = MakeLods(*mesh);
        mm->mesh = std::move(mesh);
        return true;
    }

    bool ReadNodes() {
        if (g.nodes.size() > kMaxNodes)
            return Fail(why, "more than " + std::to_string(kMaxNodes) + " nodes");
        // All nodes exist before the first is filled, because a parent writes its number into
        // children that may come later in the list.
        out.nodes.resize(g.nodes.size());
        for (size_t i = 0; i < g.nodes.size(); ++i) {
            const tinygltf::Node& gn = g.nodes[i];
            ModelNode& n = out.nodes[i];
            // An unnamed node gets its position as a name, such as "Node3", so that FindNode can
            // still reach it.
            n.name = gn.name.empty() ? "Node" + std::to_string(i) : gn.name;
            if (gn.matrix.size() == 16) {
                glm::mat4 m;
                for (int k = 0; k < 16; ++k) glm::value_ptr(m)[k] = float(gn.matrix[size_t(k)]);
                glm::vec3 skew;
                glm::vec4 perspective;
                // Splits the matrix into scale, rotation and position. Skew and perspective are
                // dropped, so a sheared matrix is only approximated. A matrix that cannot be
                // split, such as one with a scale of zero, fails.
                if (!glm::decompose(m, n.scale, n.rotation, n.position, skew, perspective))
                    return Fail(why, "node \"" + n.name + "\": a matrix that cannot be undone");
            } else {
                if (gn.translation.size() == 3)
                    n.position = {float(gn.translation[0]), float(gn.translation[1]),
                                  float(gn.translation[2])};
                // glTF stores x, y, z, w while the glm constructor takes w first, hence index 3 in
                // front.
                if (gn.rotation.size() == 4)
                    n.rotation =
                        glm::normalize(glm::quat(float(gn.rotation[3]), float(gn.rotation[0]),
                                                 float(gn.rotation[1]), float(gn.rotation[2])));
                if (gn.scale.size() == 3)
                    n.scale = {float(gn.scale[0]), float(gn.scale[1]), float(gn.scale[2])};
            }
            for (float x : {n.position.x, n.position.y, n.position.z, n.scale.x, n.scale.y,
                            n.scale.z, n.rotation.w, n.rotation.x, n.rotation.y, n.rotation.z})
                if (!std::isfinite(x))
                    return Fail(why, "node \"" + n.name + "\": a transform that is not finite");
            // Compared as int because a negative index means the node has none; as a size_t it
            // would look far too large.
            if (gn.mesh >= int(g.meshes.size()) || gn.skin >= int(g.skins.size()))
                return Fail(why, "node \"" + n.name + "\" names a mesh or skin that is not there");
            n.mesh = gn.mesh;
            n.skin = gn.skin;
            for (int c : gn.children) {
                if (c < 0 || size_t(c) >= g.nodes.size())
                    return Fail(why, "node \"" + n.name + "\" has a child that is not there");
                // Gives each node at most one parent, which the walk below builds on. A child
                // listed twice by the same node is caught here too.
                if (out.nodes[size_t(c)].parent >= 0 || size_t(c) == i)
                    return Fail(why, "node " + std::to_string(c) + " has two parents");
                out.nodes[size_t(c)].parent = int(i);
                n.children.push_back(c);
            }
        }
        // Roots: the scene's nodes, or every node without a parent. A tree without a root is
        // a cycle.
        int sceneIndex = g.defaultScene >= 0 ? g.defaultScene : 0;
        // Uses the file's default scene, or scene 0 when none is named.
        if (size_t(sceneIndex) < g.scenes.size()) {
            for (int r : g.scenes[size_t(sceneIndex)].nodes) {
                if (r < 0 || size_t(r) >= out.nodes.size() || out.nodes[size_t(r)].parent >= 0)
                    return Fail(
                        why, "the scene names node " + std::to_string(r) + ", which is not a root");
                out.roots.push_back(r);
            }
        } else {
            for (size_t i = 0; i < out.nodes.size(); ++i)
                if (out.nodes[i].parent < 0) out.roots.push_back(int(i));
        }
        std::vector<bool> seen(out.nodes.size(), false);
        std::vector<int> open;
        // The walk starts from every node without a parent, not from `out.roots`, because a scene
        // may leave some of them out and those are no fault.
        for (size_t i = 0; i < out.nodes.size(); ++i)
            if (out.nodes[i].parent < 0) open.push_back(int(i));
        size_t reached = 0;
        while (!open.empty()) {
            int k = open.back();
            open.pop_back();
            if (seen[size_t(k)]) continue;
            seen[size_t(k)] = true;
            ++reached;
            for (int c : out.nodes[size_t(k)].children) open.push_back(c);
        }
        // In a cycle each node has a parent, so the walk never enters it. Two nodes that are each
        // other's child are not reached, and the counts differ.
        if (reached != out.nodes.size()) return Fail(why, "nodes that are their own ancestors");
        return true;
    }

    bool ReadSkins() {
        for (size_t i = 0; i < g.skins.size(); ++i) {
            const tinygltf::Skin& gs = g.skins[i];
            ModelSkin s;
            std::string where = "skin \"" + gs.name + "\": ";
            if (gs.joints.empty()) return Fail(why, where + "no joints");
            if (gs.joints.size() > size_t(kMaxSkinJoints))
                return Fail(why, where + std::to_string(gs.joints.size()) +
                                     " joints, more than the " + std::to_string(kMaxSkinJoints) +
                                     " a body may have");
            for (int j : gs.joints) {
                if (j < 0 || size_t(j) >= out.nodes.size())
                    return Fail(why, where + "a joint that is not a node");
                s.joints.push_back(j);
            }
            // Without matrices in the file each joint keeps the identity, as glTF defines it.
            s.inverseBind.assign(s.joints.size(), glm::mat4(1.f));
            if (gs.inverseBindMatrices >= 0) {
                std::vector<float> m;
                if (!ReadAccessor(g, gs.inverseBindMatrices, 16, &m, why, "inverseBindMatrices")) {
                    *why = where + *why;
                    return false;
                }
                if (m.size() < s.joints.size() * 16)
                    return Fail(why, where + "fewer inverse bind matrices than joints");
                // Both sides store matrices column by column, so the 16 floats are copied as they
                // stand. Matrices beyond the number of joints are ignored.
                for (size_t k = 0; k < s.joints.size(); ++k)
                    std::memcpy(glm::value_ptr(s.inverseBind[k]), &m[k * 16], sizeof(glm::mat4));
            }
            out.skins.push_back(std::move(s));
        }
        // Checked last because it needs meshes, nodes and skins together. ReadNodes has already
        // verified that the mesh and skin indices exist.
        for (const ModelNode& n : out.nodes) {
            if (n.mesh < 0) continue;
            const ModelMesh& mm = out.meshes[size_t(n.mesh)];
            if (mm.mesh->skinned && n.skin < 0)
                return Fail(why, "node \"" + n.name + "\" has a skinned mesh and no skin");
            // A mesh whose highest weighted joint is 22 has a count of 23 and needs a skin of at
            // least 23 joints.
            if (n.skin >= 0 && mm.jointCount > int(out.skins[size_t(n.skin)].joints.size()))
                return Fail(why, "mesh \"" + mm.name + "\" names joint " +
                                     std::to_string(mm.jointCount - 1) + " of a skin of " +
                                     std::to_string(out.skins[size_t(n.skin)].joints.size()));
        }
        return true;
    }
};

}  // namespace

// Searches in file order, so among nodes of the same name the first is found; -1 when there is
// none.
int Model::FindNode(std::string_view name) const {
    for (size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i].name == name) return int(i);
    return -1;
}

bool ReadModel(std::span<const uint8_t> bytes, const std::string& name, Model* out,
               std::string* why) {
    // The header is 12 bytes: the letters, a version and the total length, four bytes each. The
    // size is tested first so that the comparison and the length read below stay inside the data.
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "glTF", 4) != 0)
        return Fail(why, "not a binary glTF file (no \"glTF\" header)");
    if (bytes.size() > kMaxModelBytes) return Fail(why, "larger than 64 MB");
    uint32_t declared = 0;
    std::memcpy(&declared, bytes.data() + 8, 4);
    // Only a file shorter than its header says is refused here; extra bytes at the end pass this
    // test.
    if (declared > bytes.size())
        return Fail(why, "cut short: its header gives " + std::to_string(declared) +
                             " bytes, the file has " + std::to_string(bytes.size()));
    tinygltf::TinyGLTF loader;
    loader.SetFsCallbacks({NoFileExists, SameFilePath, NoFileRead, NoFileWrite, nullptr});
    tinygltf::Model g;
    loader.SetImageLoader(DecodeImage, &g);
    std::string err, warn;
    if (!loader.LoadBinaryFromMemory(&g, &err, &warn, bytes.data(), unsigned(bytes.size()), "")) {
        while (!err.empty() && (err.back() == '\n' || err.back() == ' ')) err.pop_back();
        // Several messages are joined with semicolons so that the reason stays on one line.
        std::replace(err.begin(), err.end(), '\n', ';');
        return Fail(why, err.empty() ? "not a glTF model" : err);
    }
    // Everything is built in a local model and moved to `out` at the very end, so a failed read
    // leaves the caller's model as it was.
    Model m;
    m.path = name;
    Reader r{g, name, m, why, {}, {}, {}};
    if (!r.ReadImages()) return false;
    r.ReadMaterials();
    // One entry for each mesh in file order, since nodes refer to meshes by that position.
    for (const tinygltf::Mesh& gm : g.meshes) {
        ModelMesh mm;
        if (!r.ReadMesh(gm, &mm)) return false;
        m.meshes.push_back(std::move(mm));
    }
    if (!r.ReadNodes() || !r.ReadSkins()) return false;
    *out = std::move(m);
    return true;
}

bool LoadModel(const std::string& fullPath, const std::string& name, Model* out, std::string* why) {
    std::string bytes, reason;
    if (ReadRegularFile(fullPath, kMaxModelBytes, &bytes, &reason) != FileRead::Ok)
        return Fail(why, fullPath + ": " + reason);
    // Only a view of `bytes`, which therefore has to live until ReadModel returns.
    std::span<const uint8_t> data(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    if (!ReadModel(data, name, out, &reason)) return Fail(why, fullPath + ": " + reason);
    return true;
}

ModelRef ModelLibrary::LoadResolved(const std::string& fullPath, const std::string& name,
                                    std::string* why) {
    // Held during the load as well, so two threads asking for the same file read it once; requests
    // for other files wait meanwhile.
    std::lock_guard<std::mutex> hold(lock_);
    auto it = cache_.find(fullPath);
    if (it == cache_.end()) {
        Entry e;
        auto m = std::make_shared<Model>();
        // A failure is stored too, with its reason, so later requests get the same answer without
        // reading the file again. The name given by the first request stays in the cached model
        // and its texture names.
        if (LoadModel(fullPath, name, m.get(), &e.why)) e.model = std::move(m);
        it = cache_.emplace(fullPath, std::move(e)).first;
    }
    if (!it->second.model) *why = it->second.why;
    return it->second.model;
}

// Puts a ready model in the cache so that LoadResolved finds it without touching the file. An
// entry already there for the path wins, even a failed one.
void ModelLibrary::Adopt(const std::string& fullPath, ModelRef model) {
    std::lock_guard<std::mutex> hold(lock_);
    cache_.emplace(fullPath, Entry{std::move(model), {}});
}

void FieldTraits<ModelRef>::Read(const nlohmann::json& j, ModelRef& f, FieldReader& r) {
    if (j.is_null()) {
        f = nullptr;
        return;
    }
    std::string full;
    if (!ReadAssetPath(j, &full, r)) return;
    // The name is the path as written in the scene when there is one, otherwise the full path.
    std::string name = j.is_object() && j.contains("asset") && j["asset"].is_string()
                           ? j["asset"].get<std::string>()
                           : full;
    std::string error;
    // With a world the model comes from its library, shared with every other field that names the
    // same file. On failure the field becomes null and the reason is reported.
    if (World* w = r.world()) {
        f = w->Service<ModelLibrary>().LoadResolved(full, name, &error);
        if (!f) r.Fault(error);
        return;
    }
    // Check mode: read it whole to report a broken file, keep nothing.
    error = r.CheckAsset(full, [&full, &name] {
        Model probe;
        std::string why;
        return LoadModel(full, name, &probe, &why) ? std::string() : why;
    });
    if (!error.empty()) r.Fault(error);
}

}  // namespace engine
