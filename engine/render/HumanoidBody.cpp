#include "engine/render/HumanoidBody.h"

#include <map>

#include "engine/core/World.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderScene.h"

namespace engine {

namespace {

// The bone set, parents first, for a body 1.8 tall: where each joint sits in its parent, and
// the part that hangs from it (shape, centre and size in the bone's frame).
struct BoneSpec {
    const char* name;
    int parent;  // -1: the body's own object
    glm::vec3 joint;
    MeshKind shape;
    glm::vec3 centre;
    glm::vec3 size;
    bool skin;
};

// Build takes a bone's parent from the references it has already filled, so a parent must stand
// before its children. Joints add up down the chain: in a body 1.8 tall the head's joint is 0.95 +
// 0.1 + 0.56 = 1.61 above the origin, and its part is centred 0.12 higher.
constexpr BoneSpec kBones[HumanoidBody::kBoneCount] = {
    {"Hips", -1, {0, 0.95f, 0}, MeshKind::Box, {0, 0.02f, 0}, {0.34f, 0.16f, 0.2f}, false},
    {"Spine", 0, {0, 0.1f, 0}, MeshKind::Box, {0, 0.26f, 0}, {0.4f, 0.5f, 0.22f}, false},
    {"Head", 1, {0, 0.56f, 0}, MeshKind::Box, {0, 0.12f, 0.01f}, {0.2f, 0.24f, 0.22f}, true},
    {"LeftArm",
     1,
     {-0.25f, 0.47f, 0},
     MeshKind::Capsule,
     {0, -0.14f, 0},
     {0.1f, 0.15f, 0.1f},
     false},
    {"LeftForeArm",
     3,
     {0, -0.29f, 0},
     MeshKind::Capsule,
     {0, -0.14f, 0},
     {0.09f, 0.15f, 0.09f},
     true},
    {"RightArm",
     1,
     {0.25f, 0.47f, 0},
     MeshKind::Capsule,
     {0, -0.14f, 0},
     {0.1f, 0.15f, 0.1f},
     false},
    {"RightForeArm",
     5,
     {0, -0.29f, 0},
     MeshKind::Capsule,
     {0, -0.14f, 0},
     {0.09f, 0.15f, 0.09f},
     true},
    {"LeftLeg",
     0,
     {-0.1f, -0.04f, 0},
     MeshKind::Capsule,
     {0, -0.22f, 0},
     {0.14f, 0.23f, 0.14f},
     false},
    {"LeftShin",
     7,
     {0, -0.45f, 0},
     MeshKind::Capsule,
     {0, -0.22f, 0},
     {0.12f, 0.23f, 0.12f},
     false},
    {"RightLeg",
     0,
     {0.1f, -0.04f, 0},
     MeshKind::Capsule,
     {0, -0.22f, 0},
     {0.14f, 0.23f, 0.14f},
     false},
    {"RightShin",
     9,
     {0, -0.45f, 0},
     MeshKind::Capsule,
     {0, -0.22f, 0},
     {0.12f, 0.23f, 0.12f},
     false},
};

// Searches depth first and returns the first match; the root itself is not tested.
Transform* FindBelow(const Transform& root, std::string_view name) {
    for (Transform* c : root.children()) {
        if (c->gameObject().name() == name) return c;
        if (Transform* t = FindBelow(*c, name)) return t;
    }
    return nullptr;
}

int BoneIndex(std::string_view name) {
    for (int i = 0; i < HumanoidBody::kBoneCount; ++i)
        if (name == kBones[i].name) return i;
    return -1;
}

// The mesh of a body of a height: clothing parts first, then skin, each vertex in its bone's
// frame.
std::shared_ptr<const Mesh> MakeBodyMesh(float height) {
    float s = height / 1.8f;
    // Limbs are thin: a coarse capsule looks the same and keeps a crowd within budget.
    static const std::shared_ptr<const Mesh> limb = MakeCapsuleMesh(8, 3);
    auto mesh = std::make_shared<Mesh>();
    mesh->skinned = true;
    for (bool skin : {false, true}) {
        SubMesh sub{uint32_t(mesh->indices.size()), 0};
        for (int b = 0; b < HumanoidBody::kBoneCount; ++b) {
            if (kBones[b].skin != skin) continue;
            const Mesh& part =
                kBones[b].shape == MeshKind::Capsule ? *limb : *PrimitiveMesh(kBones[b].shape);
            auto base = uint32_t(mesh->vertices.size());
            glm::vec3 size = kBones[b].size * s;
            for (MeshVertex v : part.vertices) {
                v.position = kBones[b].centre * s + v.position * size;
                v.normal = glm::normalize(v.normal / size);
                v.joints = glm::vec4(float(b), 0, 0, 0);
                v.weights = glm::vec4(1, 0, 0, 0);
                mesh->vertices.push_back(v);
            }
            for (uint32_t i : part.indices) mesh->indices.push_back(base + i);
        }
        sub.indexCount = uint32_t(mesh->indices.size()) - sub.firstIndex;
        mesh->subMeshes.push_back(sub);
    }
    mesh->boundsMin = glm::vec3(-0.45f, 0, -0.45f) * s;
    mesh->boundsMax = glm::vec3(0.45f, 1.8f, 0.45f) * s;
    return mesh;
}

}  // namespace

// One mesh for every body of a height in a world, shared by those bodies and never changed.
// Bodies wake on the main thread only, so the map needs no lock; it holds one entry for each
// height the world's bodies have (a handful), and goes with the world.
class BodyMeshes : public Subsystem {
  public:
    using Subsystem::Subsystem;
    std::shared_ptr<const Mesh> For(float height) {
        auto [it, added] = meshes_.try_emplace(height);
        if (added) it->second = MakeBodyMesh(height);
        return it->second;
    }

  private:
    std::map<float, std::shared_ptr<const Mesh>> meshes_;
};

const char* HumanoidBody::BoneName(int i) {
    return kBones[i].name;
}

void HumanoidBody::Describe(Type<HumanoidBody>& t) {
    t.field("height", &HumanoidBody::height);
    t.field("skin", &HumanoidBody::skin);
    t.field("clothing", &HumanoidBody::clothing);
}

// A listed bone comes from its stored reference; another name, or a bone whose reference is empty,
// is searched for below the body.
Transform* HumanoidBody::Bone(std::string_view name) const {
    int i = BoneIndex(name);
    if (i >= 0 && bones_[size_t(i)]) return &bones_[size_t(i)]->transform();
    return FindBelow(transform(), name);
}

// An unlisted name, or a bone that cannot be found, gives the body's own position. The offset uses
// the current height, so it matches the mesh only while height stays as it was at Build.
glm::vec3 HumanoidBody::PartPosition(std::string_view bone) const {
    int i = BoneIndex(bone);
    Transform* t = i < 0 ? nullptr : Bone(bone);
    if (!t) return transform().position();
    return t->TransformPoint(kBones[i].centre * (height / 1.8f));
}

// On false, matrices before the missing bone may already have been written, so the caller must not
// use the array.
bool HumanoidBody::BoneMatrices(std::array<glm::mat4, kBoneCount>* out) const {
    if (!built_) return false;
    for (size_t i = 0; i < size_t(kBoneCount); ++i) {
        GameObject* b = bones_[i].get();
        if (!b) return false;
        (*out)[i] = b->transform().localToWorld();
    }
    return true;
}

void HumanoidBody::Awake() {
    Build();
}

void HumanoidBody::OnEnable() {
    world().Service<RenderScene>().Add(*this);
}
void HumanoidBody::OnDisable() {
    if (auto* s = world().FindService<RenderScene>()) s->Remove(*this);
}

void HumanoidBody::Build() {
    if (built_) return;
    built_ = true;
    float s = height / 1.8f;
    if (!skin) skin = std::make_shared<Material>(ShaderKind::Lit, Color{0.55f, 0.62f, 0.45f, 1});
    if (!clothing)
        clothing = std::make_shared<Material>(ShaderKind::Lit, Color{0.3f, 0.27f, 0.25f, 1});
    for (int i = 0; i < kBoneCount; ++i) {
        const BoneSpec& b = kBones[i];
        Transform* bone = FindBelow(transform(), b.name);
        if (!bone) {
            Transform* parent =
                b.parent < 0 ? &transform() : &bones_[size_t(b.parent)]->transform();
            bone = &world().CreateObject(b.name, parent).transform();
            bone->SetLocalPosition(b.joint * s);
        }
        bones_[size_t(i)] = &bone->gameObject();
    }
    mesh_ = world().Service<BodyMeshes>().For(height);
}

}  // namespace engine
