// The model tool: it writes the committed models again byte for byte, every model is a glTF
// file another reader takes, the bodies' skeletons are the rig the clips drive, and each model
// keeps to its triangle budget and stands where its template's boxes stood.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <tiny_gltf.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/render/HumanoidBody.h"
#include "engine/render/Model.h"

namespace fs = std::filesystem;

namespace {

// Binary mode and unformatted reading keep the bytes exactly as stored, which the byte comparison
// relies on. A file that can't be opened gives an empty string, not an error.
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs the tool once into a fresh folder shared by every test here, removed at exit.
struct Scratch {
    fs::path dir;
    // The error_code form of remove_all reports a failed removal without throwing, so cleaning up
    // at exit can't end the program from inside a destructor.
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};
// The static is initialised on the first call, so the tool runs at most once per process however
// many tests ask for the folder.
const fs::path& Made() {
    static const Scratch made = [] {
        // The process id keeps test processes that run at the same time out of each other's
        // folders. A leftover from an earlier process with the same id is removed first, so stale
        // files can't pass for fresh output.
        fs::path d = fs::temp_directory_path() / ("deadgaze-models-" + std::to_string(::getpid()));
        fs::remove_all(d);
        // The quotes keep paths with spaces in one piece. Only standard output is dropped; the
        // tool's error output still reaches the test log.
        std::string cmd =
            std::string("\"") + DEADGAZE_MAKE_MODELS + "\" \"" + d.string() + "\" > /dev/null";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
        // The value is built directly in the static, with no temporary Scratch in between. A
        // temporary's destructor would delete the folder before any test could read it.
        return Scratch{d};
    }();
    return made.dir;
}

const fs::path kAssets = DEADGAZE_ASSETS_DIR;

struct Loaded {
    tinygltf::Model model;
    std::string err, warn;
    bool ok = false;
};

// Reads the committed model, not the one in the scratch folder. The byte-for-byte test is what
// ties the two together.
Loaded Load(const std::string& name) {
    Loaded l;
    std::string bytes = ReadAll(kAssets / "models" / (name + ".glb"));
    tinygltf::TinyGLTF reader;
    l.ok = reader.LoadBinaryFromMemory(&l.model, &l.err, &l.warn,
                                       reinterpret_cast<const unsigned char*>(bytes.data()),
                                       unsigned(bytes.size()));
    return l;
}

// Copies an accessor's values into a flat list, so element i starts at i * components: 10
// positions give 30 floats. T and components must fit what the accessor holds, and the values must
// lie packed one after another, since no stride is applied.
template <class T>
std::vector<T> Read(const tinygltf::Model& m, int accessor, int components) {
    const tinygltf::Accessor& a = m.accessors[size_t(accessor)];
    const tinygltf::BufferView& v = m.bufferViews[size_t(a.bufferView)];
    const auto& data = m.buffers[size_t(v.buffer)].data;
    std::vector<T> out(a.count * size_t(components));
    // An accessor's offset counts from the start of its view, and the view's from the start of the
    // buffer, so both are added.
    size_t offset = v.byteOffset + a.byteOffset;
    EXPECT_LE(offset + out.size() * sizeof(T), data.size());
    std::memcpy(out.data(), data.data() + offset, out.size() * sizeof(T));
    return out;
}

// Widens 16-bit indices so that callers handle one type. Any other component type is read as
// 32-bit.
std::vector<uint32_t> Indices(const tinygltf::Model& m, int accessor) {
    const tinygltf::Accessor& a = m.accessors[size_t(accessor)];
    std::vector<uint32_t> out;
    if (a.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT)
        for (uint16_t i : Read<uint16_t>(m, accessor, 1)) out.push_back(i);
    else
        out = Read<uint32_t>(m, accessor, 1);
    return out;
}

// Builds translation * rotation * scale, so a point is scaled first and moved last. A part the
// node leaves out counts as identity, and a node's matrix field is not looked at.
glm::mat4 Local(const tinygltf::Node& n) {
    glm::mat4 t(1);
    if (n.translation.size() == 3)
        t = glm::translate(t, glm::vec3(n.translation[0], n.translation[1], n.translation[2]));
    // glTF stores a quaternion as x, y, z, w, while this glm constructor takes w first, hence
    // index 3 in front.
    if (n.rotation.size() == 4)
        t *= glm::mat4_cast(glm::quat(float(n.rotation[3]), float(n.rotation[0]),
                                      float(n.rotation[1]), float(n.rotation[2])));
    if (n.scale.size() == 3) t = glm::scale(t, glm::vec3(n.scale[0], n.scale[1], n.scale[2]));
    return t;
}

// glTF nodes list their children but not their parent, so the whole node list is searched. A root
// gives -1.
int ParentOf(const tinygltf::Model& m, int node) {
    for (size_t i = 0; i < m.nodes.size(); ++i)
        for (int c : m.nodes[i].children)
            if (c == node) return int(i);
    return -1;
}

// Climbs from the node to its root and multiplies each parent on the left: for a node C under B
// under A the result is A * B * C. The -1 that ParentOf gives for a root ends the loop.
glm::mat4 WorldOf(const tinygltf::Model& m, int node) {
    glm::mat4 w(1);
    for (int at = node; at >= 0; at = ParentOf(m, at)) w = Local(m.nodes[size_t(at)]) * w;
    return w;
}

// Gives the first node of that name, or -1 if there is none.
int NodeNamed(const tinygltf::Model& m, const std::string& name) {
    for (size_t i = 0; i < m.nodes.size(); ++i)
        if (m.nodes[i].name == name) return int(i);
    return -1;
}

// Every model the tool writes, with its triangle budget and where it must stand: the box, in
// the frame of the object that shows it, that its template's shapes filled.
struct Expect {
    const char* name;
    size_t minTriangles, maxTriangles;
    glm::vec3 lo, hi;  // expected bounds of the whole model (all meshes, posed at rest)
    // One tolerance for both bounds on all three axes.
    float slack;
};
// The name is also the file name without its ending. A model added to the tool needs a row here,
// or the file count in the first test no longer fits.
const Expect kModels[] = {
    {"zombie", 1000, 2000, {-0.36f, 0, -0.12f}, {0.36f, 1.86f, 0.18f}, 0.06f},
    {"zombie-runner", 1000, 2000, {-0.36f, 0, -0.12f}, {0.36f, 1.86f, 0.18f}, 0.06f},
    {"zombie-sledge", 1000, 2000, {-0.36f, 0, -0.2f}, {0.4f, 1.86f, 0.6f}, 0.4f},
    {"zombie-bottle", 1000, 2000, {-0.36f, 0, -0.12f}, {0.36f, 1.86f, 0.18f}, 0.06f},
    {"zombie-thrower", 1000, 2000, {-0.36f, 0, -0.12f}, {0.36f, 1.86f, 0.18f}, 0.06f},
    {"zombie-dormant", 1000, 2000, {-0.36f, 0, -0.12f}, {0.36f, 1.86f, 0.18f}, 0.06f},
    {"boss", 1800, 2600, {-0.4f, 0, -0.2f}, {0.45f, 1.9f, 0.6f}, 0.4f},
    {"arms", 200, 1000, {-0.2f, -0.05f, -0.04f}, {0.2f, 0.05f, 0.57f}, 0.06f},
    {"rifle", 50, 700, {-0.03f, -0.13f, -0.35f}, {0.03f, 0.07f, 0.4f}, 0.05f},
    {"barrel", 50, 300, {-0.47f, 0, -0.47f}, {0.47f, 1.42f, 0.47f}, 0.03f},
    {"crate", 12, 300, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, 0.05f},
    {"haybale", 50, 400, {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}, 0.05f},
    {"fence", 50, 300, {-5.1f, 0, -0.1f}, {5.1f, 1.42f, 0.15f}, 0.1f},
    {"wall", 12, 300, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, 0.1f},
    {"stone", 50, 300, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, 0.08f},
    {"entrance-sign", 12, 300, {-3.6f, -0.6f, -0.11f}, {3.6f, 0.6f, 0.09f}, 0.05f},
    {"gate-lamp", 12, 300, {-0.25f, -0.17f, -0.19f}, {0.25f, 0.18f, 0.25f}, 0.05f},
    {"lamppost", 50, 400, {-0.3f, 0, -0.2f}, {0.3f, 5.0f, 1.3f}, 0.1f},
    {"tree", 300, 700, {-2, -0.2f, -2}, {2, 9, 2}, 0.5f},
    {"pine", 300, 600, {-2.0f, -0.2f, -2.0f}, {2.0f, 10.6f, 2.0f}, 0.4f},
    {"farmhouse", 500, 1500, {-6.7f, 0, -6.1f}, {6.7f, 10.75f, 4.95f}, 0.2f},
    {"barn", 400, 1500, {-7.5f, 0, -11.3f}, {7.5f, 13.5f, 10.3f}, 0.3f},
    {"copter", 300, 1500, {-1.45f, -1.56f, -7.5f}, {1.45f, 2.3f, 2.25f}, 0.2f},
    {"copter-rotor", 12, 300, {-5.5f, -0.1f, -5.5f}, {5.5f, 0.12f, 5.5f}, 0.1f},
    {"key-item", 50, 300, {-0.45f, 0, -0.3f}, {0.45f, 0.81f, 0.32f}, 0.05f},
    {"weather-vane", 50, 300, {-0.5f, 0, -0.5f}, {0.5f, 1.25f, 0.5f}, 0.05f},
    {"weather-vane-arrow", 12, 300, {-0.02f, -0.22f, -0.95f}, {0.02f, 0.25f, 0.95f}, 0.03f},
    {"bottle", 50, 300, {-0.045f, -0.045f, -0.155f}, {0.045f, 0.045f, 0.155f}, 0.02f},
    {"info-point", 12, 300, {-0.64f, 0, -0.07f}, {0.64f, 2.06f, 0.17f}, 0.05f},
    {"windmill", 50, 600, {-0.9f, 0, -1.05f}, {0.9f, 13.3f, 4.2f}, 0.15f},
    {"windmill-rotor", 50, 300, {-5.1f, -5.1f, -0.25f}, {5.1f, 5.1f, 0.25f}, 0.1f},
    {"shed", 50, 300, {-6.2f, 0, -5.2f}, {6.2f, 4.75f, 5.2f}, 0.3f},
    {"ammo-box", 12, 300, {-0.43f, 0.15f, -0.27f}, {0.43f, 0.66f, 0.26f}, 0.03f},
    {"health-box", 12, 300, {-0.43f, 0.15f, -0.27f}, {0.43f, 0.66f, 0.27f}, 0.03f},
};

// Compares in both directions: what the tool writes must be committed unchanged, and a committed
// model must still be something the tool writes.
TEST(MakeModels, WritesTheCommittedFilesAgainByteForByte) {
    const fs::path& made = Made();
    std::set<std::string> written;
    for (const char* folder : {"models", "textures"}) {
        // Iterating over a missing folder would throw, so the test stops here with a plain failure
        // instead.
        ASSERT_TRUE(fs::is_directory(made / folder));
        for (const auto& e : fs::directory_iterator(made / folder)) {
            std::string rel = std::string(folder) + "/" + e.path().filename().string();
            written.insert(rel);
            fs::path committed = kAssets / rel;
            ASSERT_TRUE(fs::exists(committed)) << rel << " is made but not committed";
            // Comparing inside EXPECT_TRUE keeps a mismatch from printing two whole binary files
            // into the log.
            EXPECT_TRUE(ReadAll(e.path()) == ReadAll(committed))
                << rel << " differs from what the tool makes: run make_models and commit";
        }
    }
    // No model is left in the folder that the tool no longer makes.
    for (const auto& e : fs::directory_iterator(kAssets / "models"))
        EXPECT_TRUE(written.count("models/" + e.path().filename().string()))
            << e.path().filename() << " is not made by the tool";
    // The 34 rows of kModels and the two pictures make 36 files.
    EXPECT_EQ(written.size(), std::size(kModels) + 2);  // and the two ground pictures
}

// The bounds and triangle counts are summed over all nodes of a model and compared with its row at
// the end. A mesh shown by two nodes counts twice, as it would be drawn.
TEST(MakeModels, EveryModelReadsAsGltfWithSoundMeshesWithinItsBudget) {
    for (const Expect& x : kModels) {
        SCOPED_TRACE(x.name);
        // The game's reader takes it...
        engine::Model game;
        std::string why;
        EXPECT_TRUE(engine::LoadModel(
            (kAssets / "models" / (std::string(x.name) + ".glb")).string(), x.name, &game, &why))
            << why;
        // ...and so does another, whose answers the checks below read.
        Loaded l = Load(x.name);
        ASSERT_TRUE(l.ok) << l.err;
        // A warning fails the model too, even though the reader accepted the file.
        EXPECT_TRUE(l.warn.empty()) << l.warn;
        const tinygltf::Model& m = l.model;
        size_t triangles = 0;
        // The box starts inside out, so the first vertex sets both corners.
        glm::vec3 lo(1e9f), hi(-1e9f);
        for (size_t n = 0; n < m.nodes.size(); ++n) {
            if (m.nodes[n].mesh < 0) continue;
            // A skinned mesh is placed by its joints: at rest, where its vertices are.
            glm::mat4 place = m.nodes[n].skin >= 0 ? glm::mat4(1) : WorldOf(m, int(n));
            for (const tinygltf::Primitive& p : m.meshes[size_t(m.nodes[n].mesh)].primitives) {
                ASSERT_EQ(p.mode, TINYGLTF_MODE_TRIANGLES);
                for (const char* a : {"POSITION", "NORMAL", "TEXCOORD_0"})
                    ASSERT_TRUE(p.attributes.count(a)) << a;
                auto pos = Read<float>(m, p.attributes.at("POSITION"), 3);
                auto nrm = Read<float>(m, p.attributes.at("NORMAL"), 3);
                auto uv = Read<float>(m, p.attributes.at("TEXCOORD_0"), 2);
                size_t count = pos.size() / 3;
                // The three attributes must have equal counts, because the loop below reads them
                // all with the same vertex number.
                ASSERT_EQ(nrm.size() / 3, count);
                ASSERT_EQ(uv.size() / 2, count);
                for (size_t i = 0; i < count; ++i) {
                    // The fourth component 1 makes the node's translation apply to the point.
                    glm::vec3 q(place * glm::vec4(pos[i * 3], pos[i * 3 + 1], pos[i * 3 + 2], 1));
                    lo = glm::min(lo, q);
                    hi = glm::max(hi, q);
                    float len = glm::length(glm::vec3(nrm[i * 3], nrm[i * 3 + 1], nrm[i * 3 + 2]));
                    ASSERT_NEAR(len, 1, 1e-3f) << "normal " << i;
                    ASSERT_TRUE(std::isfinite(uv[i * 2]) && std::isfinite(uv[i * 2 + 1]));
                }
                // The reader leaves -1 where a primitive has no index list, and the same goes for
                // its material below. Neither may be missing here.
                ASSERT_GE(p.indices, 0);
                auto idx = Indices(m, p.indices);
                ASSERT_EQ(idx.size() % 3, 0u);
                // An index equal to the vertex count is already one past the end.
                for (uint32_t i : idx) ASSERT_LT(i, count);
                triangles += idx.size() / 3;
                ASSERT_GE(p.material, 0);
                const tinygltf::Material& mat = m.materials[size_t(p.material)];
                for (double c : mat.pbrMetallicRoughness.baseColorFactor) {
                    EXPECT_GE(c, 0);
                    EXPECT_LE(c, 1) << mat.name << "'s colour factor is out of range";
                }
                // -1 means the material has no colour texture, which is allowed: the base colour
                // factor alone then gives the colour.
                int tex = mat.pbrMetallicRoughness.baseColorTexture.index;
                if (tex >= 0) {
                    const tinygltf::Image& img = m.images[size_t(m.textures[size_t(tex)].source)];
                    EXPECT_EQ(img.mimeType, "image/png");
                    EXPECT_GT(img.width, 0);  // the reader decoded the embedded PNG
                }
            }
        }
        // The lower limit catches a model that came out empty or lost most of its parts, which an
        // upper budget alone would let through.
        EXPECT_GE(triangles, x.minTriangles);
        EXPECT_LE(triangles, x.maxTriangles);
        // A model that is too small fails just as one that is too large. The crate's low bound of
        // -0.5 with slack 0.05 accepts -0.55 to -0.45.
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(lo[k], x.lo[k], x.slack) << "low bound on axis " << k;
            EXPECT_NEAR(hi[k], x.hi[k], x.slack) << "high bound on axis " << k;
        }
    }
}

// The bones, their parents and rest positions, as the engine's jointed body builds them.
struct RigBone {
    // The parent is empty for a bone that hangs directly from the body.
    std::string name, parent;
    glm::vec3 local;
};
// Asks the engine itself for the rig, so the expected values follow any change to HumanoidBody.
// The bones come in index order, and the bodies' joints are later compared in that same order.
std::vector<RigBone> EngineRig() {
    // This world is gone when the function returns, so names and positions are copied out and no
    // pointer into it is kept.
    engine::World world;
    engine::GameObject& body = world.CreateObject("Body");
    auto& humanoid = body.AddComponent<engine::HumanoidBody>();
    humanoid.Build();
    std::vector<RigBone> out;
    for (int i = 0; i < engine::HumanoidBody::kBoneCount; ++i) {
        engine::Transform* t = humanoid.Bone(engine::HumanoidBody::BoneName(i));
        engine::Transform* p = t->parent();
        out.push_back({engine::HumanoidBody::BoneName(i),
                       p == &body.transform() ? "" : std::string(p->gameObject().name()),
                       t->localPosition()});
    }
    return out;
}

// The bone that carries most of the skinned vertex furthest along an axis.
std::string HeaviestBoneAt(const tinygltf::Model& m, int axis, bool highest) {
    // Only the first skin is searched, and the first node that uses it gives the answer. The model
    // must have a skin.
    const tinygltf::Skin& skin = m.skins[0];
    for (const tinygltf::Node& n : m.nodes) {
        if (n.skin != 0) continue;
        // Starts beyond any real coordinate, so the first vertex always replaces it.
        float best = highest ? -1e9f : 1e9f;
        std::string bone;
        for (const tinygltf::Primitive& p : m.meshes[size_t(n.mesh)].primitives) {
            auto pos = Read<float>(m, p.attributes.at("POSITION"), 3);
            auto w = Read<float>(m, p.attributes.at("WEIGHTS_0"), 4);
            // Reading joints as single bytes is right only for that component type.
            // ExpectSoundSkin checks it, and both tests call that before they come here.
            auto j = Read<uint8_t>(m, p.attributes.at("JOINTS_0"), 4);
            for (size_t i = 0; i < pos.size() / 3; ++i) {
                float v = pos[i * 3 + size_t(axis)];
                // A vertex level with the best so far is skipped, so the first of several equals
                // decides.
                if (highest ? v <= best : v >= best) continue;
                best = v;
                // Finds the largest of the vertex's four weights: 0.2, 0.7, 0.1, 0 gives slot 1.
                // On a tie the lower slot stays.
                size_t k = 0;
                for (size_t c = 1; c < 4; ++c)
                    if (w[i * 4 + c] > w[i * 4 + k]) k = c;
                // A vertex's joint number is a position in the skin's joint list, and that entry
                // in turn is the node number. Using the joint number as a node number would name
                // the wrong bone.
                bone = m.nodes[size_t(skin.joints[j[i * 4 + k]])].name;
            }
        }
        return bone;
    }
    return "";
}

// Checks what skinning needs to leave a body unchanged at rest: bind matrices that cancel the
// joints' placement, and weights that share out each vertex completely.
void ExpectSoundSkin(const tinygltf::Model& m) {
    ASSERT_EQ(m.skins.size(), 1u);
    const tinygltf::Skin& skin = m.skins[0];
    auto ibm = Read<float>(m, skin.inverseBindMatrices, 16);
    ASSERT_EQ(ibm.size(), skin.joints.size() * 16);
    for (size_t j = 0; j < skin.joints.size(); ++j) {
        // glTF and glm both store matrices column by column, so the 16 floats are taken as they
        // are. The inverse bind matrix times the joint's world matrix must give the identity;
        // otherwise the mesh would be distorted before any clip plays.
        glm::mat4 bind = glm::make_mat4(&ibm[j * 16]) * WorldOf(m, skin.joints[j]);
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r)
                EXPECT_NEAR(bind[c][r], c == r ? 1.f : 0.f, 1e-4f) << "joint " << j;
    }
    for (const tinygltf::Node& n : m.nodes) {
        if (n.skin < 0) continue;
        for (const tinygltf::Primitive& p : m.meshes[size_t(n.mesh)].primitives) {
            ASSERT_TRUE(p.attributes.count("JOINTS_0") && p.attributes.count("WEIGHTS_0"));
            ASSERT_EQ(m.accessors[size_t(p.attributes.at("JOINTS_0"))].componentType,
                      TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE);
            auto w = Read<float>(m, p.attributes.at("WEIGHTS_0"), 4);
            auto j = Read<uint8_t>(m, p.attributes.at("JOINTS_0"), 4);
            for (size_t i = 0; i < w.size() / 4; ++i) {
                float sum = 0;
                for (size_t c = 0; c < 4; ++c) {
                    ASSERT_GE(w[i * 4 + c], 0.f);
                    // Checked for all four slots, even those with weight 0, since the number is
                    // used to look up a joint.
                    ASSERT_LT(j[i * 4 + c], skin.joints.size());
                    sum += w[i * 4 + c];
                }
                // With a sum below 1 the blended vertex would be drawn towards the origin, and
                // above 1 pushed away from it.
                ASSERT_NEAR(sum, 1, 1e-4f) << "vertex " << i;
            }
        }
    }
}

TEST(MakeModels, BodiesCarryTheRigTheClipsDrive) {
    std::vector<RigBone> rig = EngineRig();
    for (const char* name : {"zombie", "zombie-runner", "zombie-sledge", "zombie-bottle",
                             "zombie-thrower", "zombie-dormant", "boss"}) {
        SCOPED_TRACE(name);
        Loaded l = Load(name);
        ASSERT_TRUE(l.ok) << l.err;
        const tinygltf::Model& m = l.model;
        ExpectSoundSkin(m);
        const tinygltf::Skin& skin = m.skins[0];
        ASSERT_EQ(skin.joints.size(), rig.size());
        // Joint i must be bone i: the order counts, not just the set of names.
        for (size_t i = 0; i < rig.size(); ++i) {
            const tinygltf::Node& n = m.nodes[size_t(skin.joints[i])];
            EXPECT_EQ(n.name, rig[i].name);
            int parent = ParentOf(m, skin.joints[i]);
            // A joint without a parent node gives the empty name, which matches a bone that hangs
            // directly from the body. An extra named node above the skeleton would therefore fail
            // here.
            EXPECT_EQ(parent < 0 ? "" : m.nodes[size_t(parent)].name, rig[i].parent) << n.name;
            // The last column of a transform holds its translation.
            glm::vec3 t(Local(n)[3]);
            EXPECT_NEAR(glm::length(t - rig[i].local), 0, 1e-5f) << n.name;
            // The rotation must be left out altogether; even one that turns nothing would fail.
            EXPECT_TRUE(n.rotation.empty()) << n.name << " is turned at rest";
        }
        // Each end of the body hangs from the bone the clips swing there: the crown from the
        // head, the soles from the shins, the arms at the sides from the arm bones, the right
        // one on +X as the engine's rig has it.
        EXPECT_EQ(HeaviestBoneAt(m, 1, true), "Head");
        // The body has two feet and either may hold the lowest vertex, so both shins are accepted.
        // For the arms the side is fixed, but the outermost vertex may belong to the upper or the
        // lower bone.
        EXPECT_THAT(HeaviestBoneAt(m, 1, false), testing::AnyOf("LeftShin", "RightShin"));
        EXPECT_THAT(HeaviestBoneAt(m, 0, false), testing::AnyOf("LeftArm", "LeftForeArm"));
        EXPECT_THAT(HeaviestBoneAt(m, 0, true), testing::AnyOf("RightArm", "RightForeArm"));
    }
    // Held things hang under the right forearm, as the templates hang theirs.
    for (auto [name, held] :
         {std::pair{"zombie-sledge", "Sledgehammer"}, std::pair{"boss", "Sledgehammer"},
          std::pair{"zombie-bottle", "Bottle"}, std::pair{"zombie-thrower", "Bottle"}}) {
        Loaded l = Load(name);
        int n = NodeNamed(l.model, held);
        // Stops on a missing node before its number is used to find a parent.
        ASSERT_GE(n, 0) << name;
        EXPECT_EQ(l.model.nodes[size_t(ParentOf(l.model, n))].name, "RightForeArm") << name;
    }
}

TEST(MakeModels, TheArmsCarryTheRigsArmBones) {
    // The rig's own arm bones, read from the player's template.
    nlohmann::json rig;
    // A missing or malformed template makes the parser throw, which fails the test at this line.
    std::ifstream(kAssets / "templates" / "player-rig.json") >> rig;
    std::map<std::string, std::pair<std::string, glm::vec3>> bones;
    // The lambda calls itself by name to descend, which needs a std::function with a declared
    // type. It hands down its own name as the parent of the objects below it.
    std::function<void(const nlohmann::json&, const std::string&)> walk =
        [&](const nlohmann::json& o, const std::string& parent) {
            std::string name = o.value("name", "");
            // "Arms" also contains "Arm", but it is the object the bones hang from, so it is left
            // out. Arm objects without a position are skipped as well.
            if (name.find("Arm") != std::string::npos && o.contains("position") && name != "Arms")
                bones[name] = {parent, {o["position"][0], o["position"][1], o["position"][2]}};
            for (const auto& c : o.value("children", nlohmann::json::array())) walk(c, name);
        };
    walk(rig, "");
    // Without this count, a renamed or moved bone in the template would shrink the loop below, and
    // an empty map would check nothing.
    ASSERT_EQ(bones.size(), 4u);
    Loaded l = Load("arms");
    ASSERT_TRUE(l.ok) << l.err;
    ExpectSoundSkin(l.model);
    for (auto& [name, bone] : bones) {
        int n = NodeNamed(l.model, name);
        ASSERT_GE(n, 0) << name;
        int parent = ParentOf(l.model, n);
        // The model has no node for the template's "Arms" object, so a bone at the model's root is
        // taken to hang from it.
        EXPECT_EQ(parent < 0 ? "Arms" : l.model.nodes[size_t(parent)].name, bone.first) << name;
        glm::vec3 t(Local(l.model.nodes[size_t(n)])[3]);
        EXPECT_NEAR(glm::length(t - bone.second), 0, 1e-5f) << name;
    }
    // Axis 2 is z, and the highest z is the front end of the arms.
    EXPECT_EQ(HeaviestBoneAt(l.model, 2, true), "LeftForeArm");  // the hand on the fore-end
}

}  // namespace
