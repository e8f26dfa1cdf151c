#include "engine/render/HumanoidBody.h"

#include "engine/core/World.h"
#include "engine/render/Mesh.h"

namespace engine {

namespace {

// The bone set, parents first, for a body 1.8 tall: where each joint sits in its parent, and
// the part that hangs from it (shape, centre and size in the bone's frame).
struct BoneSpec {
    const char* name;
    const char* parent;  // null: the body's own object
    glm::vec3 joint;
    MeshKind shape;
    glm::vec3 centre;
    glm::vec3 size;
    bool skin;
};

constexpr BoneSpec kBones[] = {
    {"Hips", nullptr, {0, 0.95f, 0}, MeshKind::Box, {0, 0.02f, 0}, {0.34f, 0.16f, 0.2f}, false},
    {"Spine", "Hips", {0, 0.1f, 0}, MeshKind::Box, {0, 0.26f, 0}, {0.4f, 0.5f, 0.22f}, false},
    {"Head", "Spine", {0, 0.56f, 0}, MeshKind::Box, {0, 0.12f, 0.01f}, {0.2f, 0.24f, 0.22f}, true},
    {"LeftArm",
     "Spine",
     {-0.25f, 0.47f, 0},
     MeshKind::Capsule,
     {0, -0.14f, 0},
     {0.1f, 0.15f, 0.1f},
     false},
    {"LeftForeArm",
     "LeftArm",
     {0, -0.29f, 0},
     MeshKind::Capsule,
     {0, -0.14f, 0},
     {0.09f, 0.15f, 0.09f},
     true},
    {"RightArm",
     "Spine",
     {0.25f, 0.47f, 0},
     MeshKind::Capsule,
     {0, -0.14f, 0},
     {0.1f, 0.15f, 0.1f},
     false},
    {"RightForeArm",
     "RightArm",
     {0, -0.29f, 0},
     MeshKind::Capsule,
     {0, -0.14f, 0},
     {0.09f, 0.15f, 0.09f},
     true},
    {"LeftLeg",
     "Hips",
     {-0.1f, -0.04f, 0},
     MeshKind::Capsule,
     {0, -0.22f, 0},
     {0.14f, 0.23f, 0.14f},
     false},
    {"LeftShin",
     "LeftLeg",
     {0, -0.45f, 0},
     MeshKind::Capsule,
     {0, -0.22f, 0},
     {0.12f, 0.23f, 0.12f},
     false},
    {"RightLeg",
     "Hips",
     {0.1f, -0.04f, 0},
     MeshKind::Capsule,
     {0, -0.22f, 0},
     {0.14f, 0.23f, 0.14f},
     false},
    {"RightShin",
     "RightLeg",
     {0, -0.45f, 0},
     MeshKind::Capsule,
     {0, -0.22f, 0},
     {0.12f, 0.23f, 0.12f},
     false},
};

Transform* FindBelow(Transform& root, std::string_view name) {
    for (Transform* c : root.children()) {
        if (c->gameObject().name() == name) return c;
        if (Transform* t = FindBelow(*c, name)) return t;
    }
    return nullptr;
}

}  // namespace

void HumanoidBody::Describe(Type<HumanoidBody>& t) {
    t.field("height", &HumanoidBody::height);
    t.field("skin", &HumanoidBody::skin);
    t.field("clothing", &HumanoidBody::clothing);
}

Transform* HumanoidBody::Bone(std::string_view name) const {
    return FindBelow(transform(), name);
}

void HumanoidBody::Awake() {
    Build();
}

void HumanoidBody::Build() {
    if (built_) return;
    built_ = true;
    float s = height / 1.8f;
    if (!skin) skin = std::make_shared<Material>(ShaderKind::Lit, Color{0.55f, 0.62f, 0.45f, 1});
    if (!clothing)
        clothing = std::make_shared<Material>(ShaderKind::Lit, Color{0.3f, 0.27f, 0.25f, 1});
    for (const BoneSpec& b : kBones) {
        Transform* parent = b.parent ? Bone(b.parent) : &transform();
        if (!parent) parent = &transform();
        Transform* bone = Bone(b.name);
        if (!bone) {
            bone = &world().CreateObject(b.name, parent).transform();
            bone->SetLocalPosition(b.joint * s);
        }
        // The part is a child of the bone, so the bone's rotation swings it about the joint.
        GameObject& part = world().CreateObject("part", bone);
        part.transform().SetLocalPosition(b.centre * s);
        part.transform().SetLocalScale(b.size * s);
        part.SetLayer(gameObject().layer());
        part.AddComponent<MeshFilter>().mesh = b.shape;
        part.AddComponent<MeshRenderer>().materials = {b.skin ? skin : clothing};
    }
}

}  // namespace engine
