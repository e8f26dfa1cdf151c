// Model files: what the reader takes from a .glb and what it refuses, the objects a
// ModelRenderer builds from one, `check` on a scene naming one, and the pixels of a skinned
// body and a glTF material.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <glm/gtc/quaternion.hpp>

#include "GltfWriter.h"
#include "RenderFixture.h"
#include "engine/anim/Animation.h"
#include "engine/anim/AnimationClip.h"
#include "engine/core/SceneFile.h"
#include "engine/render/Light.h"
#include "engine/render/Model.h"
#include "engine/render/ModelRenderer.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderTypes.h"

namespace engine::testing {
namespace {

// Only a view of the string's bytes, nothing is copied, so the string must outlive the span. A
// temporary passed straight into a call, as the broken file cases do, lives until that call
// returns.
std::span<const uint8_t> Bytes(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// EXPECT rather than ASSERT, since ASSERT can only be used in a function returning void. After a
// failed read the caller still gets a model object and carries on, so tests guard their indexing
// with ASSERTs of their own.
ModelRef Read(const std::string& glb) {
    auto m = std::make_shared<Model>();
    std::string why;
    EXPECT_TRUE(ReadModel(Bytes(glb), "test.glb", m.get(), &why)) << why;
    return m;
}

// A quad-faced box towards the camera with a two-row texture: red on top, white below.
std::string TexturedBoxGlb(glm::vec4 factor) {
    GltfWriter w;
    // Two RGBA pixels, one per row, top row first. Green is what tells them apart: byte 1 is 0 in
    // the red row and byte 5 is 255 in the white one.
    std::vector<uint8_t> rgba = {255, 0, 0, 255, 255, 255, 255, 255};
    int mat = w.Material(factor, rgba, 1, 2);
    int mesh = w.Mesh({{{0, 0, 0}, {1, 1, 0.2f}}}, mat);
    w.Node("Sign", -1, {}, mesh);
    return w.Glb();
}

TEST(ModelFile, ReadsNodesMeshesMaterialsAndTheSkin) {
    ModelRef m = Read(SkinnedBodyGlb({0, 0, 1, 1}, {1, 0, 0, 1}));
    // Body, Hips, RightArm, Torso and ArmSkin. The counts and the two found indices are asserted
    // because the lines below index with them, and a negative index cast to size_t would land far
    // outside the vector.
    ASSERT_EQ(m->nodes.size(), 5u);
    int hips = m->FindNode("Hips"), arm = m->FindNode("RightArm");
    ASSERT_GE(hips, 0);
    ASSERT_GE(arm, 0);
    EXPECT_EQ(m->nodes[size_t(arm)].parent, hips);
    EXPECT_EQ(m->nodes[size_t(arm)].position, glm::vec3(0.35f, 0.5f, 0));
    EXPECT_EQ(m->roots, std::vector<int>{m->FindNode("Body")});
    ASSERT_EQ(m->skins.size(), 1u);
    EXPECT_EQ(m->skins[0].joints, (std::vector<int>{hips, arm}));
    // The arm's inverse bind undoes where the joint sits at rest.
    glm::vec4 shoulder = m->skins[0].inverseBind[1] * glm::vec4(0.35f, 1.5f, 0, 1);
    // The hips rest at (0, 1, 0) and the arm is (0.35, 0.5, 0) from them, so the shoulder sits at
    // (0.35, 1.5, 0) in the body's space. The inverse bind has to bring exactly that point to the
    // origin.
    EXPECT_NEAR(glm::length(glm::vec3(shoulder)), 0.f, 1e-6f);
    ASSERT_EQ(m->meshes.size(), 2u);
    const ModelMesh& armMesh = m->meshes[1];
    EXPECT_TRUE(armMesh.mesh->skinned);
    EXPECT_EQ(armMesh.jointCount, 2);
    // Vertex joints index the skin's joint list, not the model's nodes. With the list {hips, arm},
    // 1 means the arm.
    EXPECT_EQ(armMesh.mesh->vertices[0].joints.x, 1.f);
    EXPECT_EQ(armMesh.mesh->vertices[0].weights, glm::vec4(1, 0, 0, 0));
    ASSERT_EQ(armMesh.materials.size(), 1u);
    EXPECT_EQ(armMesh.materials[0]->color.r, 1.f);
    EXPECT_EQ(armMesh.materials[0]->color.b, 0.f);
    EXPECT_EQ(m->meshes[0].materials[0]->color.b, 1.f);
}

TEST(ModelFile, ReadsTheEmbeddedTextureAndTurnsTexCoordsToOurs) {
    ModelRef m = Read(TexturedBoxGlb({1, 1, 0, 1}));
    const Material& mat = *m->meshes[0].materials[0];
    ASSERT_TRUE(mat.mainImage);
    EXPECT_EQ(mat.mainImage->width, 1);
    EXPECT_EQ(mat.mainImage->height, 2);
    EXPECT_EQ(mat.mainImage->rgba[1], 0);    // top row red
    EXPECT_EQ(mat.mainImage->rgba[5], 255);  // bottom row white
    EXPECT_NE(mat.mainTexture.find("test.glb#"), std::string::npos);
    // The top of the face towards -Z samples the image's top row: v = 1 in our textures.
    for (const MeshVertex& v : m->meshes[0].mesh->vertices)
        if (v.normal == glm::vec3(0, 0, -1)) {
            // glTF counts v downwards from the top of the image, so the reader has to turn it
            // over. The box is centred on the origin, so the sign of y alone tells the face's top
            // corners from its bottom ones.
            EXPECT_FLOAT_EQ(v.uv.y, v.position.y > 0 ? 1.f : 0.f);
        }
}

// One way to damage a model file.
struct Damage {
    const char* name;
    // Called inside the loop, under the case's trace, so that a failure while building the file is
    // reported with the case's name.
    std::function<std::string()> make;
    // Looked up as a substring of the reader's message, so rewording a message in the reader means
    // changing it here too.
    const char* reason;  // a part of the reason given
};

// Builds a sound model of one skinned box and lets `edit` damage it just before it is written out,
// so the damage is the only thing wrong with the file. The edits count on the order of creation:
// mesh 0 is the box, node 0 is Hips and node 1 is the node that carries the mesh and skin.
std::string WithModel(const std::function<void(GltfWriter&)>& edit) {
    GltfWriter w;
    int mat = w.Material({1, 1, 1, 1});
    int mesh = w.Mesh({{{0, 0, 0}, {1, 1, 1}, 0}}, mat, true);
    int hips = w.Node("Hips", -1);
    int skin = w.Skin({hips});
    int n = w.Node("Skin", -1, {}, mesh);
    w.m.nodes[size_t(n)].skin = skin;
    edit(w);
    return w.Glb();
}

TEST(ModelFile, RefusesBrokenFilesWithAReason) {
    const std::string good = WithModel([](GltfWriter&) {});
    const std::vector<Damage> cases = {
        {"empty", [] { return std::string(); }, "not a binary glTF"},
        {"text", [] { return std::string("{\"asset\": {\"version\": \"2.0\"}}"); }, "glTF"},
        {"truncated", [&] { return good.substr(0, good.size() / 2); }, "cut short"},
        {"cut in the header", [&] { return good.substr(0, 14); }, ""},
        {"accessor past its view",
         [] { return WithModel([](GltfWriter& w) { w.m.accessors[0].count *= 4; }); },
         "runs past the end"},
        {"index past the vertices",
         [] {
             return WithModel([](GltfWriter& w) {
                 auto& buf = w.m.buffers[0].data;
                 const auto& v = w.m.bufferViews[size_t(w.m.accessors.back().bufferView)];
                 (void)v;
                 // The index accessor is the mesh's last; make its first index 999.
                 int idx = w.m.meshes[0].primitives[0].indices;
                 // An accessor names a view, and the view gives the offset in the buffer. Writing
                 // at the view's start hits the accessor's first element as long as the accessor
                 // adds no offset of its own.
                 const auto& view = w.m.bufferViews[size_t(w.m.accessors[size_t(idx)].bufferView)];
                 uint16_t big = 999;
                 std::memcpy(&buf[view.byteOffset], &big, 2);
             });
         },
         "index past"},
        {"joint past the skin",
         [] {
             return WithModel([](GltfWriter& w) {
                 auto& buf = w.m.buffers[0].data;
                 int j = w.m.meshes[0].primitives[0].attributes["JOINTS_0"];
                 const auto& view = w.m.bufferViews[size_t(w.m.accessors[size_t(j)].bufferView)];
                 // The skin has a single joint, so 0 is the only valid index. This overwrites the
                 // first joint index of the first vertex.
                 uint16_t two = 2;
                 std::memcpy(&buf[view.byteOffset], &two, 2);
             });
         },
         "names joint 2"},
        {"too many joints",
         [] {
             return WithModel([](GltfWriter& w) {
                 std::vector<int> joints;
                 // One joint over the limit, each a real node of the file, so that the number of
                 // joints is the only reason to refuse it.
                 for (int i = 0; i < kMaxSkinJoints + 1; ++i)
                     joints.push_back(w.Node("J" + std::to_string(i), -1));
                 w.m.nodes[1].skin = w.Skin(joints);
             });
         },
         "more than the 32"},
        {"lines, not triangles",
         [] {
             return WithModel(
                 [](GltfWriter& w) { w.m.meshes[0].primitives[0].mode = TINYGLTF_MODE_LINE; });
         },
         "only triangle"},
        {"a node its own ancestor",
         [] {
             return WithModel([](GltfWriter& w) {
                 int a = w.Node("A", -1), b = w.Node("B", a);
                 // B is already a child of A, and this makes A a child of B as well. A reader that
                 // followed children without checking would go round A, B, A without end.
                 w.m.nodes[size_t(b)].children.push_back(a);
             });
         },
         ""},
        {"an image view past its buffer",
         [] {
             return WithModel([](GltfWriter& w) {
                 tinygltf::BufferView v;
                 v.buffer = 0;
                 // The view claims 4096 bytes more than the whole buffer holds. No accessor uses
                 // it, so the reader has to check the view on behalf of the image, before any
                 // decoder reads from it.
                 v.byteLength = w.m.buffers[0].data.size() + 4096;
                 w.m.bufferViews.push_back(v);
                 tinygltf::Image im;
                 im.bufferView = int(w.m.bufferViews.size() - 1);
                 im.mimeType = "image/png";
                 w.m.images.push_back(im);
             });
         },
         "past the end of its buffer"},
        {"an image file beside it",
         [] {
             return WithModel([](GltfWriter& w) {
                 // The image is named by a file path instead of being held in the .glb. The reader
                 // is given only bytes and a name here, and it must refuse the file rather than
                 // load the model without its picture.
                 tinygltf::Image im;
                 im.uri = "skin.png";
                 w.m.images.push_back(im);
             });
         },
         ""},
    };
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.name);
        Model m;
        std::string why;
        EXPECT_FALSE(ReadModel(Bytes(d.make()), "bad.glb", &m, &why));
        EXPECT_FALSE(why.empty());
        EXPECT_NE(why.find(d.reason), std::string::npos) << why;
        // A reason has to stay on one line, wherever in the reading it arose, so that it can stand
        // as a single entry in a list of problems.
        EXPECT_EQ(why.find('\n'), std::string::npos) << why;
    }
}

TEST(MeshLod, KeepsTheShapeWithFewerTrianglesAndNeverJoinsTwoJoints) {
    // A copy, so that the joints and weights written below go into this test's own mesh.
    Mesh dense = *MakeCapsuleMesh(48, 24);
    // The upper half follows joint 1, the lower joint 0.
    dense.skinned = true;
    for (MeshVertex& v : dense.vertices) {
        // Each vertex follows one joint with full weight, and those at exactly y = 0 go to joint
        // 0. That makes a sharp border at the middle, where a merge across joints would show up.
        v.joints = {v.position.y > 0 ? 1.f : 0.f, 0, 0, 0};
        v.weights = {1, 0, 0, 0};
    }
    auto lod = MakeLod(dense);
    ASSERT_TRUE(lod);
    EXPECT_LE(lod->triangleCount(), dense.triangleCount() / 2);
    EXPECT_GT(lod->triangleCount(), 50u);
    // The bounds must match exactly, although merging can pull vertices inwards. Swapping the copy
    // in then leaves the extent that the rest of the engine sees unchanged.
    EXPECT_EQ(lod->boundsMin, dense.boundsMin);
    EXPECT_EQ(lod->boundsMax, dense.boundsMax);
    EXPECT_TRUE(lod->skinned);
    for (const MeshVertex& v : lod->vertices) {
        // The capsule's radius is 0.5, so a merged vertex may move inwards but must not bulge out
        // of the original surface.
        EXPECT_LE(glm::length(glm::vec2(v.position.x, v.position.z)), 0.5f + 1e-4f);
        // A merged vertex stays on its own joint's side.
        if (v.joints.x == 1) {
            EXPECT_GT(v.position.y, -1e-4f);
        }
        if (v.joints.x == 0) {
            EXPECT_LT(v.position.y, 1e-4f);
        }
    }
    for (uint32_t i : lod->indices) ASSERT_LT(i, lod->vertices.size());
    EXPECT_FALSE(MakeLod(*PrimitiveMesh(MeshKind::Box)));  // too small to need one
}

class ModelFiles : public ::testing::Test {
  protected:
    std::filesystem::path dir;
    void SetUp() override {
        // The process id and the test's name keep runs in parallel out of each other's folders.
        // SetUp still clears the folder first, in case an earlier run ended before TearDown and
        // its process id has come round again.
        dir = std::filesystem::temp_directory_path() /
              ("deadgaze-models-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "models");
        std::filesystem::create_directories(dir / "templates");
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    void Write(const std::string& rel, const std::string& bytes) {
        // The stream is a temporary, so the file is flushed and closed by the end of this
        // statement and can be read on the next. The folder must exist already, as opening a file
        // does not create one.
        std::ofstream(dir / rel, std::ios::binary) << bytes;
    }
};

TEST_F(ModelFiles, LoadingGivesThePathAndTheReason) {
    // 40 bytes keep the 12-byte file header, the 8-byte header of the first chunk and 20 bytes of
    // its JSON, so the file starts out valid and then breaks off.
    Write("models/cut.glb", SkinnedBodyGlb().substr(0, 40));
    Model m;
    std::string why;
    std::string cut = (dir / "models/cut.glb").string();
    EXPECT_FALSE(LoadModel(cut, "models/cut.glb", &m, &why));
    // rfind with position 0 can match only at the start, so this asks whether the reason begins
    // with the full path on disk, not with the shorter asset name.
    EXPECT_EQ(why.rfind(cut + ": ", 0), 0u) << why;
    std::string missing = (dir / "models/none.glb").string();
    EXPECT_FALSE(LoadModel(missing, "models/none.glb", &m, &why));
    EXPECT_EQ(why.rfind(missing + ": ", 0), 0u) << why;
    // A file beyond the size limit is refused before it is read (a sparse file of 65 MB).
    std::string big = (dir / "models/big.glb").string();
    Write("models/big.glb", "glTF");
    std::filesystem::resize_file(big, 65u << 20);
    EXPECT_FALSE(LoadModel(big, "models/big.glb", &m, &why));
    EXPECT_EQ(why.rfind(big + ": ", 0), 0u) << why;
    // The comma operator writes the file before its path is handed over, so the file is there when
    // LoadModel runs. The Model is the one the three failed loads were given, so a failure must
    // not leave it unfit for a later load.
    EXPECT_TRUE(
        LoadModel((Write("models/ok.glb", SkinnedBodyGlb()), (dir / "models/ok.glb").string()),
                  "models/ok.glb", &m, &why))
        << why;
}

TEST_F(ModelFiles, CheckReportsAMissingOrBrokenModelWithItsPathAndReason) {
    Write("models/cut.glb", SkinnedBodyGlb().substr(0, 100));
    Write("models/ok.glb", SkinnedBodyGlb());
    World w(1);
    RegisterRenderTypes(w.types());
    // The asset names in the checks below are relative to this root, so it has to be set before
    // the first check.
    w.assets().SetRoot(dir.string());
    // Checks a template of one object with a ModelRenderer and gives back the list of problems,
    // empty when there are none. The template exists only as JSON in memory, and its path is
    // passed along with it. Each bad model must give exactly one entry.
    auto check = [&](const char* asset) {
        nlohmann::json t = {
            {"name", "Thing"},
            {"components", {{{"type", "ModelRenderer"}, {"model", {{"asset", asset}}}}}}};
        return CheckJson((dir / "templates/thing.json").string(), t, w.types(), w.assets());
    };
    EXPECT_TRUE(check("models/ok.glb").empty());
    auto cut = check("models/cut.glb");
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_NE(cut[0].find("cut.glb: "), std::string::npos) << cut[0];
    EXPECT_NE(cut[0].find("cut short"), std::string::npos) << cut[0];
    auto missing = check("models/gone.glb");
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_NE(missing[0].find("gone.glb"), std::string::npos) << missing[0];
}

TEST(ModelRenderer, BuildsTheNodesAndMergesThemWithTheTemplatesChildren) {
    World w(1);
    ModelRef m = Read(SkinnedBodyGlb());
    GameObject& zombie = w.CreateObject("Zombie");
    // The template spells out Body/Hips with a tag and a place of its own.
    GameObject& body = w.CreateObject("Body", &zombie.transform());
    GameObject& hips = w.CreateObject("Hips", &body.transform());
    hips.SetTag("Enemy");
    hips.transform().SetLocalPosition({0, 1.05f, 0});
    auto& r = zombie.AddComponent<ModelRenderer>();
    r.model = m;
    r.Build();
    EXPECT_EQ(r.Node("Hips"), &hips.transform());
    // The template's 1.05 gives way to the file's 1. Build reuses an object whose name and place
    // in the tree match a node, but takes the node's position from the model.
    EXPECT_EQ(hips.transform().localPosition(), glm::vec3(0, 1, 0));  // the file's
    Transform* arm = r.Node("RightArm");
    ASSERT_NE(arm, nullptr);
    EXPECT_EQ(arm->parent(), &hips.transform());
    EXPECT_EQ(arm->localPosition(), glm::vec3(0.35f, 0.5f, 0));
    EXPECT_EQ(body.transform().childCount(), 3u);  // Hips, Torso, ArmSkin: none twice
    ASSERT_EQ(r.skinned().size(), 2u);
    // The second skinned mesh is the arm's, and its joints are in the skin's order, so joint 1 is
    // the object built for RightArm.
    EXPECT_EQ(r.skinned()[1].joints[1].get(), &arm->gameObject());
    // The palette places a bound vertex where its joint is now.
    arm->SetLocalRotation(glm::angleAxis(glm::radians(90.f), glm::vec3(0, 0, 1)));
    std::array<glm::mat4, kMaxSkinJoints> palette;
    // Asserted because the array is not filled beforehand, and the lines below would otherwise
    // read matrices that nobody wrote.
    ASSERT_TRUE(r.Palette(1, &palette));
    glm::vec3 hand = palette[1] * glm::vec4(0.35f, 0.9f, 0, 1);  // 0.6 below the shoulder
    glm::vec3 shoulder = arm->position();
    // At rest the hand is (0, -0.6, 0) from the shoulder. A quarter turn about Z takes (x, y) to
    // (-y, x), which gives (0.6, 0, 0), so the hand ends level with the shoulder and 0.6 to its
    // side.
    EXPECT_NEAR(hand.x, shoulder.x + 0.6f, 1e-4f);
    EXPECT_NEAR(hand.y, shoulder.y, 1e-4f);
}

TEST(ModelRenderer, RigidNodesGetAMeshRendererWithTheModelsMaterials) {
    World w(1);
    ModelRef m = Read(TexturedBoxGlb({1, 1, 0, 1}));
    GameObject& prop = w.CreateObject("Prop");
    auto& r = prop.AddComponent<ModelRenderer>();
    r.model = m;
    // Set before Build, which hands it on to the MeshRenderers it creates.
    r.castShadows = false;
    r.Build();
    Transform* sign = r.Node("Sign");
    ASSERT_NE(sign, nullptr);
    auto* mf = sign->gameObject().GetComponent<MeshFilter>();
    auto* mr = sign->gameObject().GetComponent<MeshRenderer>();
    ASSERT_TRUE(mf && mr);
    // The same mesh and material objects as the model's, not copies, so every object built from
    // one model shares them.
    EXPECT_EQ(mf->customMesh, m->meshes[0].mesh);
    EXPECT_EQ(mr->sharedMaterial(), m->meshes[0].materials[0]);
    EXPECT_FALSE(mr->castShadows);
    EXPECT_TRUE(r.skinned().empty());
}

TEST(ModelRenderer, APropsModelNamedAsItsObjectIsThatObject) {
    World w(1);
    ModelRef m = Read(TexturedBoxGlb({1, 1, 0, 1}));
    GameObject& sign = w.CreateObject("Sign");
    sign.transform().SetLocalPosition({1, 2, 3});
    // Given only a renderer, with a material of its own (a behaviour wets it, say).
    auto own = std::make_shared<Material>(ShaderKind::Lit, Color{0.1f, 0.1f, 0.1f, 1});
    sign.AddComponent<MeshRenderer>().materials = {own};
    auto& r = sign.AddComponent<ModelRenderer>();
    r.model = m;
    r.Build();
    // The model's root node has the name of the object that carries the renderer, so Build uses
    // that object itself instead of adding a child Sign under it.
    EXPECT_EQ(r.Node("Sign"), &sign.transform());
    EXPECT_EQ(sign.transform().childCount(), 0u);
    // The object was placed by the scene and stays there, unlike a child matched by name, which
    // moves to the model's position.
    EXPECT_EQ(sign.transform().localPosition(), glm::vec3(1, 2, 3));
    ASSERT_NE(sign.GetComponent<MeshFilter>(), nullptr);
    EXPECT_EQ(sign.GetComponent<MeshFilter>()->customMesh, m->meshes[0].mesh);
    // Build adds only what is missing: the MeshFilter is new, while the renderer that was already
    // there keeps its own material.
    EXPECT_EQ(sign.GetComponent<MeshRenderer>()->sharedMaterial(), own);
}

class ModelPixels : public RenderFixture {
  protected:
    // Lit by ambient light alone, so a surface shows its base colour times the ambient.
    void Ambient() {
        auto& rs = world->Service<RenderSettings>();
        rs.ambientLight = {1, 1, 1, 1};
        // Fog would blend the surfaces towards another colour, and the reticle could cover the
        // pixels being read.
        rs.fog = false;
        renderer->showReticle = false;
    }
    // Counts the pixels that pass the test for columns x0 up to but not including x1 and rows y0
    // up to but not including y1, with row 0 at the bottom.
    int Count(int x0, int x1, int y0, int y1, const std::function<bool(Rgba)>& is) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += is(At(x, y));
        return n;
    }
};

bool Reddish(Rgba p) {
    return p.r > 128 && p.g < 60 && p.b < 60;
}

TEST_F(ModelPixels, ASkinnedBodyFollowsItsClip) {
    Ambient();
    camera->transform().SetPosition({0, 1.2f, -3});
    GameObject& zombie = world->CreateObject("Zombie");
    // Facing the camera: the body's right arm is on the screen's left.
    zombie.transform().SetEulerAngles({0, 180, 0});
    auto& r = zombie.AddComponent<ModelRenderer>();
    r.model = Read(SkinnedBodyGlb({0, 0, 1, 1}, {1, 0, 0, 1}));
    r.Build();
    auto clip = std::make_shared<AnimationClip>();
    clip->name = "Raise";
    clip->length = 1;
    // The track finds its joint by name, so this has to be the name of the node in the model.
    BoneTrack arm{"RightArm", {}, {}};
    // The turn swings the hanging arm from -Y to the body's +X. As the body is turned by 180
    // degrees, that is the world's -X and the left half of the screen, where outAtShoulder looks.
    arm.rotation = {{0, glm::quat(1, 0, 0, 0)},
                    {1, glm::angleAxis(glm::radians(90.f), glm::vec3(0, 0, 1))}};
    clip->bones.push_back(arm);
    auto& anim = zombie.AddComponent<Animation>();
    anim.playAutomatically = false;
    anim.AddClip(clip);
    ASSERT_TRUE(anim.Play("Raise"));
    // The order matters: the time is set, Sample puts the pose on the joints, and only then does
    // Frame draw them.
    auto pose = [&](float t) {
        anim.State("Raise")->time = t;
        anim.Sample();
        Frame();
    };
    // The arm's red pixels: beside the torso while it hangs, out at the shoulder's row once
    // the clip raises it.
    // Rows count up from the bottom; the shoulder is 0.3 above the camera's height.
    const int shoulderRow = kHeight / 2 + 15;
    auto low = [&] { return Count(0, kWidth, 0, kHeight / 2 - 5, Reddish); };
    auto outAtShoulder = [&] {
        return Count(0, kWidth / 2 - 24, shoulderRow - 6, shoulderRow + 6, Reddish);
    };
    pose(0);
    int hangingLow = low(), hangingHigh = outAtShoulder();
    // Makes sure there is an arm to lose before the comparison below: with 21 pixels hanging,
    // fewer than 21 / 4 = 5 may remain once it is raised.
    EXPECT_GT(hangingLow, 20);
    pose(1);
    int raisedLow = low(), raisedHigh = outAtShoulder();
    EXPECT_LT(raisedLow, hangingLow / 4);
    EXPECT_GT(raisedHigh, hangingHigh + 20);
    // One call for each of its two meshes, mono.
    EXPECT_EQ(renderer->stats().drawCalls[0], 2);
}

TEST_F(ModelPixels, AGltfMaterialsBaseColourAndTextureReachTheScreen) {
    Ambient();
    GameObject& sign = world->CreateObject("Sign");
    sign.transform().SetPosition({0, 0, 2});
    sign.transform().SetLocalScale({1.5f, 1.5f, 1.5f});
    auto& r = sign.AddComponent<ModelRenderer>();
    r.model = Read(TexturedBoxGlb({1, 1, 0, 1}));  // yellow times the texture
    r.Build();
    Frame();
    // Rows count upwards, so +25 is the upper half of the sign. A texture read upside down would
    // swap the two samples and fail.
    Rgba top = At(kWidth / 2, kHeight / 2 + 25), bottom = At(kWidth / 2, kHeight / 2 - 25);
    // Red on top (red times yellow), yellow below (white times yellow).
    EXPECT_GT(top.r, 150) << top;
    EXPECT_LT(top.g, 60) << top;
    EXPECT_GT(bottom.r, 150) << bottom;
    EXPECT_GT(bottom.g, 150) << bottom;
    EXPECT_LT(bottom.b, 60) << bottom;
}

TEST_F(ModelPixels, AnEmissiveTextureGlowsAndADoubleSidedMaterialShowsItsBack) {
    renderer->showReticle = false;
    world->Service<RenderSettings>().ambientLight = {0, 0, 0, 1};  // only the glow shows
    GltfWriter w;
    std::vector<uint8_t> green = {0, 255, 0, 255};
    int mat = w.Material({0, 0, 0, 1});
    // In glTF the emissive factor multiplies the texture and is zero unless given, so without this
    // line the texture would not glow at all.
    w.m.materials[size_t(mat)].emissiveFactor = {1, 1, 1};
    w.Material({1, 1, 1, 1}, green, 1, 1);  // only to carry the image: texture 0
    w.m.materials[size_t(mat)].emissiveTexture.index = 0;
    w.m.materials[size_t(mat)].doubleSided = true;
    // A thin box seen from inside: only its back faces are towards the camera.
    int mesh = w.Mesh({{{0, 0, 0}, {3, 3, 3}}}, mat);
    w.Node("Glow", -1, {}, mesh);
    GameObject& o = world->CreateObject("Glow");
    auto& r = o.AddComponent<ModelRenderer>();
    r.model = Read(w.Glb());
    r.Build();
    Frame();
    Rgba inside = At(kWidth / 2, kHeight / 2);
    EXPECT_GT(inside.g, 200) << inside;
    EXPECT_LT(inside.r, 40) << inside;
    // One-sided, the same box is culled from inside.
    r.Node("Glow")->gameObject().GetComponent<MeshRenderer>()->material().SetInt("_Cull", 2);
    Frame();
    // With the back faces culled, nothing is drawn here and the background shows, which has no
    // green in it.
    EXPECT_EQ(At(kWidth / 2, kHeight / 2).g, 0);
}

TEST_F(ModelPixels, TheShippedZombieWalksOnItsClip) {
    // The game's own model and clip: the bones the clip names are the model's joints.
    auto& rs = world->Service<RenderSettings>();
    rs.ambientLight = {0.5f, 0.5f, 0.5f, 1};
    rs.fog = false;
    renderer->showReticle = false;
    camera->backgroundColor = {0.2f, 0.25f, 0.35f, 1};
    GameObject& sun = world->CreateObject("Sun");
    sun.transform().SetEulerAngles({50, 150, 0});
    sun.AddComponent<Light>().type = LightType::Directional;
    camera->transform().SetPosition({0, 1, -2.6f});
    GameObject& zombie = world->CreateObject("Zombie");
    zombie.transform().SetEulerAngles({0, 200, 0});
    auto& r = zombie.AddComponent<ModelRenderer>();
    std::string full, why;
    ASSERT_TRUE(world->assets().Resolve("models/zombie.glb", &full, &why)) << why;
    r.model = world->Service<ModelLibrary>().LoadResolved(full, "models/zombie.glb", &why);
    ASSERT_TRUE(r.model) << why;
    r.Build();
    ASSERT_EQ(r.skinned().size(), 1u);
    auto clip = std::make_shared<AnimationClip>();
    ASSERT_TRUE(world->assets().Resolve("clips/zombie/Walk.json", &full, &why)) << why;
    ASSERT_TRUE(LoadAnimationClip(full, clip.get(), &why)) << why;
    auto& anim = zombie.AddComponent<Animation>();
    anim.playAutomatically = false;
    // Added under an explicit name, which Play and State use below, whatever name the clip's file
    // gives it.
    anim.AddClip(clip, "Walk");
    ASSERT_TRUE(anim.Play("Walk"));
    std::vector<Rgba> frames[2];
    for (int k = 0; k < 2; ++k) {
        anim.State("Walk")->time = k * 0.7f;  // the legs at either end of a stride
        anim.Sample();
        Frame();
        // Screenshots are saved only when the variable names a folder, and the checks do not
        // depend on them.
        if (const char* dir = std::getenv("DEADGAZE_TEST_SHOTS"))
            target->Screenshot(std::string(dir) + "/zombie-walk-" + std::to_string(k) + ".png");
        for (int y = 0; y < kHeight / 3; ++y)
            for (int x = 0; x < kWidth; ++x) frames[k].push_back(At(x, y));
    }
    // The lower third (the legs) differs between the two ends of the stride.
    int changed = 0;
    // Both lists hold the same pixels in the same order, so equal indices compare the same place
    // on screen. The tolerance of 24 keeps slight differences in shade from counting as movement.
    for (size_t i = 0; i < frames[0].size(); ++i) changed += !Near(frames[0][i], frames[1][i], 24);
    EXPECT_GT(changed, 100);
    EXPECT_EQ(renderer->stats().drawCalls[0], 1);  // the whole body in one call
}

TEST_F(ModelPixels, AFarDetailedMeshDrawsItsCoarserCopies) {
    Ambient();
    auto dense = std::make_shared<Mesh>(*MakeCapsuleMesh(48, 24));
    // Makes a chain: each mesh points to its coarser copy through `lod`. With at least half the
    // triangles gone at each step, the second copy has at most a quarter of the dense mesh's.
    dense->lod = MakeLods(*dense);
    ASSERT_TRUE(dense->lod);
    ASSERT_TRUE(dense->lod->lod) << "a copy of the copy for twice the distance";
    EXPECT_LE(dense->lod->lod->triangleCount(), dense->lod->triangleCount() / 2);
    EXPECT_EQ(dense->lod->lod->boundsMax, dense->boundsMax);
    GameObject& post = Box({0, 0, 3}, {1, 1, 1, 1});
    post.GetComponent<MeshFilter>()->customMesh = dense;
    // Radius about 1.06 (the capsule's half diagonal): the copy beyond 16 units, its own copy
    // beyond 32; a lower quality's bias brings both nearer.
    struct Case {
        float distance, bias;
        const Mesh* drawn;
    };
    // A bias of 0.5 halves the distances to about 8 and 16. So 12 units, still the dense mesh at
    // bias 1, draws the first copy, and 20 units moves on from the first copy to the second.
    for (Case c : {Case{3, 1, dense.get()}, Case{20, 1, dense->lod.get()},
                   Case{40, 1, dense->lod->lod.get()}, Case{12, 0.5f, dense->lod.get()},
                   Case{20, 0.5f, dense->lod->lod.get()}}) {
        SCOPED_TRACE(::testing::Message() << c.distance << " units, bias " << c.bias);
        QualityLevel level = QualitySettings::DefaultLevels().back();
        level.lodBias = c.bias;
        world->Service<QualitySettings>().SetLevels({level});
        post.transform().SetPosition({0, 0, c.distance});
        Frame();
        // The three meshes differ in their triangle counts, so the count tells which one was
        // drawn. The pixel count after it makes sure that something still reaches the screen at
        // the longest distance.
        EXPECT_EQ(renderer->stats().triangles[0], int64_t(c.drawn->triangleCount()));
        EXPECT_GT(Count(0, kWidth, 0, kHeight, [](Rgba p) { return p.r > 128; }), 4);
    }
}

TEST_F(ModelPixels, RepeatedPropsOfAModelShareTheirCalls) {
    Ambient();
    // Read once, outside the loop, so that all the props use the same mesh and material objects.
    ModelRef m = Read(TexturedBoxGlb({1, 1, 1, 1}));
    for (int i = 0; i < 20; ++i) {
        GameObject& prop = world->CreateObject("Prop");
        // Five columns and four rows, all in view: prop 7 stands at x = 7 % 5 - 2 = 0 and y = 7 /
        // 5 - 1.5 = -0.5. A prop out of view could be left out of the triangle count below.
        prop.transform().SetPosition({float(i % 5) - 2.f, float(i / 5) - 1.5f, 8});
        auto& r = prop.AddComponent<ModelRenderer>();
        r.model = m;
        r.Build();
    }
    Frame();
    EXPECT_EQ(renderer->stats().drawCalls[0], 1);
    EXPECT_EQ(renderer->stats().triangles[0], 20 * 12);
}

}  // namespace
}  // namespace engine::testing
