// Small glTF binaries made in the test, with tinygltf's writer: boxes with a material, an
// optional texture, and an optional skin whose vertices each follow one joint.
#pragma once

#include <tiny_gltf.h>

#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/mat4x4.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace engine::testing {

class GltfWriter {
  public:
    tinygltf::Model m;

    GltfWriter() {
        m.asset.version = "2.0";
        m.buffers.emplace_back();
        m.scenes.emplace_back();
        m.defaultScene = 0;
    }

    // Appends `count` elements to the buffer behind a new accessor; its index.
    int Accessor(const void* data, size_t bytes, int componentType, int type, size_t count,
                 bool withBounds = false, glm::vec3 lo = {}, glm::vec3 hi = {}) {
        auto& buf = m.buffers[0].data;
        while (buf.size() % 4) buf.push_back(0);
        tinygltf::BufferView v;
        v.buffer = 0;
        v.byteOffset = buf.size();
        v.byteLength = bytes;
        buf.insert(buf.end(), static_cast<const uint8_t*>(data),
                   static_cast<const uint8_t*>(data) + bytes);
        m.bufferViews.push_back(v);
        tinygltf::Accessor a;
        a.bufferView = int(m.bufferViews.size() - 1);
        a.componentType = componentType;
        a.type = type;
        a.count = count;
        if (withBounds) {
            a.minValues = {lo.x, lo.y, lo.z};
            a.maxValues = {hi.x, hi.y, hi.z};
        }
        m.accessors.push_back(a);
        return int(m.accessors.size() - 1);
    }

    // A material of a base colour, and a texture of `w` x `h` RGBA pixels (top row first)
    // when given; its index.
    int Material(glm::vec4 color, const std::vector<uint8_t>& rgba = {}, int w = 0, int h = 0) {
        tinygltf::Material mat;
        mat.pbrMetallicRoughness.baseColorFactor = {color.r, color.g, color.b, color.a};
        mat.pbrMetallicRoughness.metallicFactor = 0;
        if (!rgba.empty()) {
            tinygltf::Image im;
            im.width = w;
            im.height = h;
            im.component = 4;
            im.bits = 8;
            im.pixel_type = TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE;
            im.image = rgba;
            im.mimeType = "image/png";
            m.images.push_back(im);
            tinygltf::Texture t;
            t.source = int(m.images.size() - 1);
            m.textures.push_back(t);
            mat.pbrMetallicRoughness.baseColorTexture.index = int(m.textures.size() - 1);
        }
        m.materials.push_back(mat);
        return int(m.materials.size() - 1);
    }

    struct Box {
        glm::vec3 centre{0.f}, size{1.f};
        int joint = -1;  // skinned: the joint all its vertices follow
    };

    // A mesh of boxes (one primitive) with `material`; its index. The face towards -Z shows
    // the texture upright, uv (0, 0) at its top left as glTF has it.
    int Mesh(const std::vector<Box>& boxes, int material, bool skinned = false) {
        std::vector<float> pos, nor, uv;
        std::vector<uint16_t> joints;
        std::vector<float> weights;
        std::vector<uint16_t> idx;
        glm::vec3 lo(1e9f), hi(-1e9f);
        for (const Box& b : boxes) {
            const glm::vec3 normals[6] = {{1, 0, 0},  {-1, 0, 0}, {0, 1, 0},
                                          {0, -1, 0}, {0, 0, 1},  {0, 0, -1}};
            for (glm::vec3 n : normals) {
                glm::vec3 u = std::abs(n.y) > 0.5f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
                glm::vec3 v = glm::cross(n, u);
                auto base = uint16_t(pos.size() / 3);
                const glm::vec2 corner[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
                for (auto c : corner) {
                    glm::vec3 p =
                        b.centre + (n * 0.5f + u * (c.x - 0.5f) + v * (c.y - 0.5f)) * b.size;
                    lo = glm::min(lo, p);
                    hi = glm::max(hi, p);
                    pos.insert(pos.end(), {p.x, p.y, p.z});
                    nor.insert(nor.end(), {n.x, n.y, n.z});
                    // On the face towards -Z, the image's top row is at the top (+Y).
                    uv.insert(uv.end(), {c.y, 1.f - c.x});
                    joints.insert(joints.end(), {uint16_t(std::max(b.joint, 0)), 0, 0, 0});
                    weights.insert(weights.end(), {1, 0, 0, 0});
                }
                // Counter-clockwise about the outward normal.
                glm::vec3 face = glm::cross(u, v);
                if (glm::dot(face, n) > 0)
                    idx.insert(idx.end(), {base, uint16_t(base + 1), uint16_t(base + 2), base,
                                           uint16_t(base + 2), uint16_t(base + 3)});
                else
                    idx.insert(idx.end(), {base, uint16_t(base + 2), uint16_t(base + 1), base,
                                           uint16_t(base + 3), uint16_t(base + 2)});
            }
        }
        size_t n = pos.size() / 3;
        tinygltf::Primitive p;
        p.mode = TINYGLTF_MODE_TRIANGLES;
        p.material = material;
        p.attributes["POSITION"] =
            Accessor(pos.data(), pos.size() * 4, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3,
                     n, true, lo, hi);
        p.attributes["NORMAL"] = Accessor(nor.data(), nor.size() * 4, TINYGLTF_COMPONENT_TYPE_FLOAT,
                                          TINYGLTF_TYPE_VEC3, n);
        p.attributes["TEXCOORD_0"] = Accessor(uv.data(), uv.size() * 4,
                                              TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC2, n);
        if (skinned) {
            p.attributes["JOINTS_0"] =
                Accessor(joints.data(), joints.size() * 2, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT,
                         TINYGLTF_TYPE_VEC4, n);
            p.attributes["WEIGHTS_0"] =
                Accessor(weights.data(), weights.size() * 4, TINYGLTF_COMPONENT_TYPE_FLOAT,
                         TINYGLTF_TYPE_VEC4, n);
        }
        p.indices = Accessor(idx.data(), idx.size() * 2, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT,
                             TINYGLTF_TYPE_SCALAR, idx.size());
        tinygltf::Mesh mesh;
        mesh.name = "Mesh" + std::to_string(m.meshes.size());
        mesh.primitives.push_back(p);
        m.meshes.push_back(mesh);
        return int(m.meshes.size() - 1);
    }

    // A node below `parent` (-1: a root of the scene); its index.
    int Node(const std::string& name, int parent, glm::vec3 at = {}, int mesh = -1) {
        tinygltf::Node n;
        n.name = name;
        if (at != glm::vec3(0.f)) n.translation = {at.x, at.y, at.z};
        n.mesh = mesh;
        m.nodes.push_back(n);
        int i = int(m.nodes.size() - 1);
        if (parent < 0)
            m.scenes[0].nodes.push_back(i);
        else
            m.nodes[size_t(parent)].children.push_back(i);
        return i;
    }

    // A skin of these joints, bound where the nodes' translations put them now.
    int Skin(const std::vector<int>& joints) {
        std::vector<float> ibm;
        for (int j : joints) {
            glm::vec3 at(0.f);
            for (int k = j; k >= 0; k = Parent(k)) {
                const auto& t = m.nodes[size_t(k)].translation;
                if (t.size() == 3) at += glm::vec3(float(t[0]), float(t[1]), float(t[2]));
            }
            glm::mat4 inv = glm::translate(glm::mat4(1.f), -at);
            ibm.insert(ibm.end(), glm::value_ptr(inv), glm::value_ptr(inv) + 16);
        }
        tinygltf::Skin s;
        s.joints = joints;
        s.inverseBindMatrices = Accessor(ibm.data(), ibm.size() * 4, TINYGLTF_COMPONENT_TYPE_FLOAT,
                                         TINYGLTF_TYPE_MAT4, joints.size());
        m.skins.push_back(s);
        return int(m.skins.size() - 1);
    }

    int Parent(int node) const {
        for (size_t i = 0; i < m.nodes.size(); ++i)
            for (int c : m.nodes[i].children)
                if (c == node) return int(i);
        return -1;
    }

    std::string Glb() const {
        tinygltf::TinyGLTF writer;
        std::ostringstream out;
        tinygltf::Model copy = m;
        writer.WriteGltfSceneToStream(&copy, out, false, true);
        return out.str();
    }
};

// A body for the tests: "Hips" at 1 with a torso, "RightArm" at its right shoulder with an
// arm hanging down 0.6 from it (in the arm's colour), skinned to the two joints.
inline std::string SkinnedBodyGlb(glm::vec4 torso = {0, 0, 1, 1}, glm::vec4 arm = {1, 0, 0, 1}) {
    GltfWriter w;
    int torsoMat = w.Material(torso);
    int armMat = w.Material(arm);
    int body = w.Mesh({{{0, 1.2f, 0}, {0.4f, 0.6f, 0.2f}, 0}}, torsoMat, true);
    int armMesh = w.Mesh({{{0.35f, 1.2f, 0}, {0.12f, 0.6f, 0.12f}, 1}}, armMat, true);
    int root = w.Node("Body", -1);
    int hips = w.Node("Hips", root, {0, 1, 0});
    int rightArm = w.Node("RightArm", hips, {0.35f, 0.5f, 0});
    int skin = w.Skin({hips, rightArm});
    int torsoNode = w.Node("Torso", root, {}, body);
    int armNode = w.Node("ArmSkin", root, {}, armMesh);
    w.m.nodes[size_t(torsoNode)].skin = skin;
    w.m.nodes[size_t(armNode)].skin = skin;
    return w.Glb();
}

}  // namespace engine::testing
