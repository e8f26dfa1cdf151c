// Writes every model of the game as a glTF 2.0 binary (.glb) file under models/, and the
// ground's pictures under textures/. Everything is built here in code: bodies from tubes and
// ellipsoids skinned to the humanoid bones the clips drive, props and buildings from boxes,
// lathes and prisms, and their pictures from seeded noise (embedded in each model as PNG).
// Nothing depends on the clock or on the machine, so every run writes the same bytes.
//
//   models/zombie.glb, zombie-runner.glb, zombie-sledge.glb, zombie-bottle.glb,
//   zombie-thrower.glb, zombie-dormant.glb, boss.glb   skinned bodies (with their held props)
//   models/arms.glb, rifle.glb                          the player's arms (skinned) and rifle
//   models/tree.glb, pine.glb, farmhouse.glb, barn.glb, fence.glb, haybale.glb, wall.glb,
//   stone.glb, entrance-sign.glb, gate-lamp.glb, copter.glb, copter-rotor.glb, ammo-box.glb,
//   health-box.glb, barrel.glb, lamppost.glb, crate.glb
//   textures/grass.png, textures/dirt.png                the terrain's ground
//
// Each model is drawn in the frame of the template object that shows it (+Y up, +Z forward,
// metres), so it replaces that object's boxes in place.
//
// usage: make_models ASSETS_DIR
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <glm/gtc/matrix_transform.hpp>
#include <map>
#include <string>
#include <vector>

#include "tools/models/Glb.h"
#include "tools/models/Textures.h"

using namespace models;

namespace {

constexpr float kPi = 3.14159265358979f;

glm::mat4 RotX(float deg) {
    return glm::rotate(glm::mat4(1), glm::radians(deg), glm::vec3(1, 0, 0));
}
glm::mat4 RotY(float deg) {
    return glm::rotate(glm::mat4(1), glm::radians(deg), glm::vec3(0, 1, 0));
}
glm::mat4 RotZ(float deg) {
    return glm::rotate(glm::mat4(1), glm::radians(deg), glm::vec3(0, 0, 1));
}

float Clamp01(float x) {
    return std::clamp(x, 0.f, 1.f);
}

// A little 3D noise for roughening shapes (-0.5..0.5).
float Lumpy(glm::vec3 p, uint32_t seed) {
    double a = TileNoise(p.x * 1.7 + 31.0, p.y * 1.3 + p.z * 0.6 + 17.0, 64, 2, seed);
    double b = TileNoise(p.z * 1.5 + 11.0, p.y * 1.1 - p.x * 0.4 + 29.0, 64, 2, seed + 7);
    return float(a + b) - 1.f;
}

// A model's materials made from named surfaces, each picture added once.
class Kit {
  public:
    explicit Kit(Model& m) : m_(m) {}
    int Surface(const std::string& surface, int size = 128, glm::vec4 color = glm::vec4(1),
                float metallic = 0, float roughness = 0.85f) {
        Material mat;
        mat.name = surface;
        mat.color = color;
        mat.texture = Picture(surface, size);
        mat.metallic = metallic;
        mat.roughness = roughness;
        return m_.AddMaterial(mat);
    }
    int Picture(const std::string& surface, int size) {
        auto it = pictures_.find(surface);
        if (it != pictures_.end()) return it->second;
        int t = m_.AddTexture(surface, EncodePng(models::Surface(surface, size)));
        pictures_[surface] = t;
        return t;
    }
    // One material whose picture stacks the named surfaces top to bottom (see UvMap::Strip).
    int Strips(const std::string& name, const std::vector<std::string>& surfaces, int size,
               float metallic = 0, float roughness = 0.85f) {
        Image stacked(size, size * int(surfaces.size()));
        for (size_t i = 0; i < surfaces.size(); ++i)
            stacked.Paste(models::Surface(surfaces[i], size), 0, int(i) * size);
        Material mat;
        mat.name = name;
        mat.texture = m_.AddTexture(name, EncodePng(stacked));
        mat.metallic = metallic;
        mat.roughness = roughness;
        return m_.AddMaterial(mat);
    }
    int Glow(const std::string& name, glm::vec3 color, glm::vec3 glow, bool blend = false) {
        Material mat;
        mat.name = name;
        mat.color = glm::vec4(color, blend ? 0.6f : 1.f);
        mat.emissive = glow;
        mat.roughness = 0.2f;
        mat.blend = blend;
        return m_.AddMaterial(mat);
    }

  private:
    Model& m_;
    std::map<std::string, int> pictures_;
};

// A static model's mesh on a node of its own at the model's origin.
int Finish(Model& m, Mesh mesh, const std::string& nodeName, int parent = -1,
           glm::vec3 at = glm::vec3(0)) {
    mesh.name = nodeName;
    Node n;
    n.name = nodeName;
    n.t = at;
    n.mesh = m.AddMesh(std::move(mesh));
    return m.AddNode(n, parent);
}

// For a model shown on an object with a non-uniform scale (walls, stones, the hay bale): the
// mesh is built at its real size and then divided by that scale, so the object's own scale
// makes it whole again and the pictures keep their size in metres.
void Unscale(Mesh& mesh, glm::vec3 s) {
    for (Primitive& p : mesh.primitives)
        for (Vertex& v : p.vertices) {
            v.p /= s;
            v.n = glm::normalize(v.n * s);
        }
}

// ---------------------------------------------------------------------------------------
// Humanoid bodies

// The bones the clips drive, parents first, with each joint where it sits in its parent for a
// body 1.8 tall: the same rig as the engine's jointed body, so every clip drives these skins.
struct Bone {
    const char* name;
    int parent;
    glm::vec3 joint;
};
constexpr Bone kBones[11] = {
    {"Hips", -1, {0, 0.95f, 0}},         {"Spine", 0, {0, 0.1f, 0}},
    {"Head", 1, {0, 0.56f, 0}},          {"LeftArm", 1, {-0.25f, 0.47f, 0}},
    {"LeftForeArm", 3, {0, -0.29f, 0}},  {"RightArm", 1, {0.25f, 0.47f, 0}},
    {"RightForeArm", 5, {0, -0.29f, 0}}, {"LeftLeg", 0, {-0.1f, -0.04f, 0}},
    {"LeftShin", 7, {0, -0.45f, 0}},     {"RightLeg", 0, {0.1f, -0.04f, 0}},
    {"RightShin", 9, {0, -0.45f, 0}},
};
enum BoneId {
    kHips,
    kSpine,
    kHead,
    kLeftArm,
    kLeftForeArm,
    kRightArm,
    kRightForeArm,
    kLeftLeg,
    kLeftShin,
    kRightLeg,
    kRightShin
};

glm::vec3 JointAt(int b) {
    glm::vec3 p(0);
    for (int i = b; i >= 0; i = kBones[i].parent) p += kBones[i].joint;
    return p;
}

void Rigid(Vertex& v, int bone) {
    v.joints = {uint8_t(bone), 0, 0, 0};
    v.weights = {1, 0, 0, 0};
}

// A limb's vertices follow `bone`, blending half into the parent bone at the limb's start and
// into the child at its end (over `reach` of the limb's length), so joints bend smoothly.
void WeighLimb(Mesh& mesh, const Range& r, int bone, int parent, int child, glm::vec3 from,
               glm::vec3 to, float reach = 0.15f) {
    glm::vec3 d = to - from;
    float len2 = glm::dot(d, d);
    mesh.Weigh(r, [&](Vertex& v) {
        float t = glm::dot(v.p - from, d) / len2;
        float wc = child >= 0 ? Clamp01((t - (1 - reach)) / (2 * reach)) : 0;
        float wp = parent >= 0 ? Clamp01((reach - t) / (2 * reach)) : 0;
        v.joints = {uint8_t(bone), uint8_t(std::max(parent, 0)), uint8_t(std::max(child, 0)), 0};
        v.weights = {1 - wc - wp, wp, wc, 0};
    });
}

struct BodyShape {
    float girth = 1;      // arms, legs and torso thickness
    float shoulders = 1;  // chest width
    float belly = 1;      // waist width and depth
    float head = 1;       // head size
    int detail = 0;       // extra segments round (the boss, seen close)
};

// Pixel rectangles of the 256 x 256 zombie picture.
UvMap Px(int x0, int y0, int x1, int y1) {
    UvMap m;
    m.atlas = true;
    m.rect = {(float(x0) + 1) / 256.f, (float(y0) + 1) / 256.f, (float(x1) - 1) / 256.f,
              (float(y1) - 1) / 256.f};
    return m;
}
const UvMap kSkin = Px(0, 0, 128, 128), kShirt = Px(128, 0, 256, 128),
            kTrousers = Px(0, 128, 128, 256), kFace = Px(128, 128, 256, 224),
            kShoe = Px(128, 224, 256, 256);

// The body mesh in its bind pose (every bone unturned): one primitive, material 0.
Mesh BodyMesh(const BodyShape& s) {
    Mesh m;
    const int seg = 10 + s.detail;
    const float g = s.girth;
    // Pelvis and torso, oval in section.
    {
        std::vector<glm::vec2> pelvis = {{0, 0.8f},
                                         {0.12f * g, 0.81f},
                                         {0.16f * g * s.belly, 0.87f},
                                         {0.165f * g * s.belly, 0.96f},
                                         {0.16f * g * s.belly, 1.04f}};
        Range r = m.Lathe(0, pelvis, seg, kTrousers, glm::mat4(1), 1, 0.68f, false);
        WeighLimb(m, r, kHips, -1, kSpine, JointAt(kHips), JointAt(kSpine), 0.3f);
    }
    {
        float w = g * s.shoulders;
        std::vector<glm::vec2> torso = {{0.158f * g * s.belly, 1.0f},
                                        {0.16f * g * s.belly, 1.1f},
                                        {0.165f * g * (0.5f + 0.5f * s.belly), 1.22f},
                                        {0.185f * w, 1.36f},
                                        {0.2f * w, 1.46f},
                                        {0.18f * w, 1.53f},
                                        {0.1f * w, 1.575f},
                                        {0.055f, 1.59f}};
        Range r = m.Lathe(0, torso, seg + 2, kShirt, glm::mat4(1), 1, 0.6f, false);
        // A slouch: the chest sinks and the shoulders round forward a little.
        m.Displace(r, [](glm::vec3 p) {
            float up = Clamp01((p.y - 1.2f) / 0.38f);
            p.z += 0.03f * up * up;
            if (p.z > 0) p.z *= 1 - 0.12f * up;
            return p;
        });
        WeighLimb(m, r, kSpine, kHips, kHead, JointAt(kSpine), JointAt(kHead), 0.08f);
        // The shoulders' sides lean on the arms a little, so a raised arm lifts its shoulder.
        m.Weigh(r, [](Vertex& v) {
            float side =
                Clamp01((std::abs(v.p.x) - 0.12f) / 0.1f) * Clamp01((v.p.y - 1.38f) / 0.1f);
            if (side <= 0) return;
            int arm = v.p.x < 0 ? kLeftArm : kRightArm;
            float w = 0.35f * side;
            for (float& x : v.weights) x *= 1 - w;
            v.joints[3] = uint8_t(arm);
            v.weights[3] = w;
        });
    }
    // Neck and head; the head's seam is at the back, its face tile centred on the front.
    {
        glm::vec3 h = JointAt(kHead);
        Range r = m.Tube(0, h - glm::vec3(0, 0.07f, 0.01f), h + glm::vec3(0, 0.08f, 0.01f),
                         {{0.05f * std::sqrt(g), 0}, {0.045f * std::sqrt(g), 0.15f}}, 8, kSkin, 1,
                         1, false);
        WeighLimb(m, r, kHead, kSpine, -1, h, h + glm::vec3(0, 0.24f, 0), 0.3f);
        float hs = s.head;
        Range head =
            m.Ellipsoid(0, h + glm::vec3(0, 0.125f * hs, 0.015f),
                        glm::vec3(0.1f, 0.125f, 0.11f) * hs, 14 + s.detail, 10, kFace, RotY(180));
        // A heavy jaw and brow: the front lower half juts, the eye line sinks a little.
        m.Displace(head, [h, hs](glm::vec3 p) {
            glm::vec3 c = p - (h + glm::vec3(0, 0.125f * hs, 0.015f));
            float front = Clamp01(c.z / (0.11f * hs));
            float low = Clamp01(-c.y / (0.125f * hs));
            p.z += 0.025f * hs * front * low;
            p.x *= 1 + 0.08f * low;
            return p;
        });
        m.Weigh(head, [](Vertex& v) { Rigid(v, kHead); });
        Range nose = m.Box(0, h + glm::vec3(0, 0.125f * hs, 0.125f * hs),
                           glm::vec3(0.015f, 0.03f, 0.02f) * hs, kSkin, RotX(-15));
        m.Weigh(nose, [](Vertex& v) { Rigid(v, kHead); });
        for (float x : {-1.f, 1.f}) {
            Range ear = m.Ellipsoid(0, h + glm::vec3(0.1f * x * hs, 0.13f * hs, 0.0f),
                                    glm::vec3(0.014f, 0.03f, 0.022f) * hs, 6, 4, kSkin);
            m.Weigh(ear, [](Vertex& v) { Rigid(v, kHead); });
        }
    }
    // Arms: sleeves over the upper arms, bare forearms and hands.
    for (int side = 0; side < 2; ++side) {
        int arm = side ? kRightArm : kLeftArm, fore = arm + 1;
        glm::vec3 a = JointAt(arm), e = JointAt(fore);
        glm::vec3 wrist = e + glm::vec3(0, -0.25f, 0);
        Range upper = m.Tube(0, a + glm::vec3(0, 0.05f, 0), e + glm::vec3(0, -0.03f, 0),
                             {{0, 0},
                              {0.045f * g, 0.015f},
                              {0.062f * g, 0.06f},
                              {0.056f * g, 0.2f},
                              {0.048f * g, 0.3f},
                              {0.044f * g, 0.37f}},
                             seg - 2, kShirt, 1, 1, true);
        WeighLimb(m, upper, arm, kSpine, fore, a, e, 0.15f);
        Range lower =
            m.Tube(0, e + glm::vec3(0, 0.02f, 0), wrist,
                   {{0.044f * g, 0}, {0.046f * g, 0.06f}, {0.036f * g, 0.2f}, {0.03f * g, 0.27f}},
                   seg - 4, kSkin, 1, 1, false);
        WeighLimb(m, lower, fore, arm, -1, e, wrist, 0.15f);
        // The hand, fingers curled a little forward, as the zombies' clips raise it.
        Range hand =
            m.Ellipsoid(0, wrist + glm::vec3(0, -0.06f, 0.01f),
                        glm::vec3(0.03f, 0.07f, 0.05f) * std::sqrt(g), 8, 6, kSkin, RotX(12));
        m.Weigh(hand, [fore](Vertex& v) { Rigid(v, fore); });
        // Three clawed fingers hooked forward.
        for (int f = 0; f < 3; ++f) {
            glm::vec3 knuckle = wrist + glm::vec3(0.018f * float(f - 1), -0.11f, 0.025f);
            Range finger =
                m.Tube(0, knuckle, knuckle + glm::vec3(0, -0.045f, 0.03f),
                       {{0.011f, 0}, {0.009f, 0.04f}, {0, 0.055f}}, 5, kSkin, 1, 1, false);
            m.Weigh(finger, [fore](Vertex& v) { Rigid(v, fore); });
        }
    }
    // Legs: trousers down to the shoes.
    for (int side = 0; side < 2; ++side) {
        int leg = side ? kRightLeg : kLeftLeg, shin = leg + 1;
        glm::vec3 hip = JointAt(leg), knee = JointAt(shin);
        glm::vec3 ankle(knee.x, 0.08f, 0);
        Range thigh = m.Tube(0, hip + glm::vec3(0, 0.06f, 0), knee,
                             {{0.085f * g, 0}, {0.08f * g, 0.15f}, {0.062f * g, 0.51f}}, seg - 2,
                             kTrousers, 1, 1, false);
        WeighLimb(m, thigh, leg, kHips, shin, hip, knee, 0.15f);
        Range calf =
            m.Tube(0, knee + glm::vec3(0, 0.02f, 0), ankle,
                   {{0.062f * g, 0}, {0.06f * g, 0.12f}, {0.05f * g, 0.3f}, {0.046f * g, 0.4f}},
                   seg - 2, kTrousers, 1, 1, true);
        WeighLimb(m, calf, shin, leg, -1, knee, ankle, 0.15f);
        Range shoe = m.Box(0, {knee.x, 0.045f, 0.04f}, {0.055f, 0.045f, 0.13f}, kShoe);
        m.Weigh(shoe, [shin](Vertex& v) { Rigid(v, shin); });
    }
    return m;
}

// A green glass bottle 0.28 tall (times `size`) along its local y, centred.
void BottleShape(Mesh& mesh, int glass, float size, const glm::mat4& place) {
    std::vector<glm::vec2> profile = {{0, -0.14f},     {0.038f, -0.14f}, {0.04f, -0.12f},
                                      {0.04f, 0.04f},  {0.03f, 0.08f},   {0.014f, 0.1f},
                                      {0.013f, 0.14f}, {0, 0.14f}};
    for (glm::vec2& q : profile) q *= size;
    mesh.Lathe(glass, profile, 10, UvMap::Repeat(0.3f), place);
}

struct Held {
    bool sledge = false, bottle = false, bossHammer = false;
};

// Adds the sledgehammer or the bottle under the right forearm, as the zombie templates hang
// theirs.
void AddHeld(Model& model, int forearm, const Held& held, Kit& kit) {
    if (held.sledge || held.bossHammer) {
        Node hammer;
        hammer.name = "Sledgehammer";
        hammer.t = {0, -0.3f, 0.1f};
        hammer.r = Euler(90, 0, 0);
        int h = model.AddNode(hammer, forearm);
        int wood = kit.Surface("wood", 64),
            metal = kit.Surface("metal", 64, glm::vec4(1), 0.7f, 0.45f);
        Mesh handle;
        handle.Tube(wood, {0, -0.45f, 0}, {0, 0.45f, 0},
                    {{0.022f, 0}, {0.026f, 0.05f}, {0.024f, 0.6f}, {0.028f, 0.9f}}, 8,
                    UvMap::Repeat(0.5f));
        Node hn;
        hn.name = "Handle";
        hn.t = {0, 0.35f, 0};
        hn.mesh = model.AddMesh(std::move(handle));
        model.AddNode(hn, h);
        Mesh head;
        head.Box(metal, {0, 0, 0}, {0.1f, 0.08f, 0.15f}, UvMap::Repeat(0.2f));
        for (float z : {-1.f, 1.f})
            head.Tube(metal, {0, 0, 0.15f * z}, {0, 0, 0.18f * z}, {{0.09f, 0}, {0.08f, 0.03f}}, 10,
                      UvMap::Repeat(0.2f));
        if (held.bossHammer) {
            // The boss's hammer: iron bands and spikes.
            for (float z : {-0.08f, 0.08f})
                head.Box(metal, {0, 0, z}, {0.107f, 0.087f, 0.015f}, UvMap::Repeat(0.2f));
            for (float x : {-1.f, 1.f})
                head.Lathe(metal, {{0.03f, 0}, {0, 0.08f}}, 6, UvMap::Repeat(0.2f),
                           glm::translate(glm::mat4(1), {0.1f * x, 0, 0}) * RotZ(-90 * x));
        }
        Node hd;
        hd.name = "Head";
        hd.t = {0, 0.8f, 0};
        hd.mesh = model.AddMesh(std::move(head));
        model.AddNode(hd, h);
    }
    if (held.bottle) {
        int glass = model.AddMaterial(
            {"bottle-glass", {0.15f, 0.5f, 0.2f, 0.8f}, -1, 0, 0.1f, {0, 0, 0}, -1, true, false});
        Mesh bottle;
        BottleShape(bottle, glass, 1, glm::mat4(1));
        Node b;
        b.name = "Bottle";
        b.t = {0, -0.3f, 0.05f};
        b.mesh = model.AddMesh(std::move(bottle));
        model.AddNode(b, forearm);
    }
}

struct ZombieKind {
    const char* file;
    BodyShape shape;
    ZombieLook look;
    Held held;
};

Model Zombie(const ZombieKind& z) {
    Model m;
    m.name = z.file;
    Kit kit(m);
    Material body;
    body.name = "body";
    body.texture = m.AddTexture("body", EncodePng(ZombieAtlas(z.look)));
    body.roughness = 0.9f;
    m.AddMaterial(body);
    // The skeleton under one root, Hips.
    std::vector<int> joints;
    for (const Bone& b : kBones) {
        Node n;
        n.name = b.name;
        n.t = b.joint;
        joints.push_back(m.AddNode(n, b.parent < 0 ? -1 : joints[size_t(b.parent)]));
    }
    AddHeld(m, joints[kRightForeArm], z.held, kit);
    Skin skin;
    skin.name = "body";
    skin.joints = joints;
    skin.skeleton = joints[kHips];
    m.skins.push_back(skin);
    Node mesh;
    mesh.name = "Mesh";
    Mesh bodyMesh = BodyMesh(z.shape);
    bodyMesh.name = "body";
    mesh.mesh = m.AddMesh(std::move(bodyMesh));
    mesh.skin = 0;
    m.AddNode(mesh);
    return m;
}

// The player's arms, under the rig's "Arms": each arm points forward from its shoulder, the
// elbow where the rig's forearm bone sits; the left hand reaches in under the rifle's fore-end,
// the right one holds its grip.
Model Arms() {
    Model m;
    m.name = "arms";
    Material mat;
    mat.name = "arms";
    Image atlas(256, 256);
    atlas.Paste(Surface("camo", 128), 0, 0);
    atlas.Paste(Surface("glove", 128), 128, 0);
    atlas.Paste(Surface("camo", 128), 0, 128);
    atlas.Paste(Surface("glove", 128), 128, 128);
    mat.texture = m.AddTexture("arms", EncodePng(atlas));
    m.AddMaterial(mat);
    const UvMap sleeve = UvMap::Tile(0, 0), glove = UvMap::Tile(1, 0);
    struct ArmBone {
        const char* name;
        int parent;
        glm::vec3 at;
    };
    const ArmBone bones[4] = {{"LeftArm", -1, {-0.16f, 0, 0.05f}},
                              {"LeftForeArm", 0, {0, 0, 0.3f}},
                              {"RightArm", -1, {0.16f, 0, 0}},
                              {"RightForeArm", 2, {0, 0, 0.2f}}};
    std::vector<int> joints;
    for (const ArmBone& b : bones) {
        Node n;
        n.name = b.name;
        n.t = b.at;
        joints.push_back(m.AddNode(n, b.parent < 0 ? -1 : joints[size_t(b.parent)]));
    }
    Mesh mesh;
    mesh.name = "arms";
    auto world = [&](int i) {
        glm::vec3 p = bones[i].at;
        if (bones[i].parent >= 0) p += bones[bones[i].parent].at;
        return p;
    };
    // Shoulder to elbow, elbow to wrist, then the hand; hands aim at the rifle.
    const glm::vec3 hands[2] = {{0.02f, 0.0f, 0.52f}, {0.08f, -0.04f, 0.3f}};
    for (int side = 0; side < 2; ++side) {
        int upper = side * 2, fore = upper + 1;
        glm::vec3 s = world(upper) + glm::vec3(0, 0, -0.04f), e = world(fore);
        glm::vec3 w = hands[side];
        glm::vec3 toHand = glm::normalize(w - e);
        Range u = mesh.Tube(0, s, e + toHand * 0.02f,
                            {{0.036f, 0}, {0.042f, 0.06f}, {0.038f, 0.2f}, {0.034f, 0.34f}}, 10,
                            sleeve, 1, 1, true);
        WeighLimb(mesh, u, upper, -1, fore, world(upper), e, 0.2f);
        glm::vec3 wrist = w - toHand * 0.06f;
        Range f = mesh.Tube(0, e, wrist, {{0.034f, 0}, {0.033f, 0.08f}, {0.027f, 0.25f}}, 10,
                            sleeve, 1, 1, true);
        WeighLimb(mesh, f, fore, upper, -1, e, wrist, 0.2f);
        // A gloved hand: a palm and a thumb.
        glm::mat4 turn = glm::inverse(glm::lookAt(glm::vec3(0), toHand, glm::vec3(0, 1, 0)));
        Range hand = mesh.Ellipsoid(0, w, {0.034f, 0.03f, 0.052f}, 8, 6, glove, turn);
        mesh.Weigh(hand, [fore](Vertex& v) { Rigid(v, fore); });
        Range thumb = mesh.Tube(0, w + glm::vec3(side ? -0.03f : 0.03f, 0.02f, -0.02f),
                                w + toHand * 0.05f + glm::vec3(side ? -0.035f : 0.035f, 0.03f, 0),
                                {{0.014f, 0}, {0.012f, 0.05f}}, 6, glove, 1, 1, true);
        mesh.Weigh(thumb, [fore](Vertex& v) { Rigid(v, fore); });
    }
    Node n;
    n.name = "Mesh";
    n.mesh = m.AddMesh(std::move(mesh));
    n.skin = 0;
    m.AddNode(n);
    Skin skin;
    skin.name = "arms";
    skin.joints = joints;
    skin.skeleton = joints[0];
    m.skins.push_back(skin);
    return m;
}

// The rifle, centred where the rig's rifle box was, barrel to +Z.
Model Rifle() {
    Model m;
    m.name = "rifle";
    Kit kit(m);
    int metal = kit.Surface("steel", 64, glm::vec4(1), 0.6f, 0.4f);
    int grip = kit.Surface("olive", 64, glm::vec4(0.75f, 0.75f, 0.7f, 1), 0, 0.8f);
    Mesh r;
    UvMap uv = UvMap::Repeat(0.25f);
    r.Box(metal, {0, 0.01f, 0.0f}, {0.025f, 0.035f, 0.15f}, uv);  // receiver
    // A rail on top with a red-dot sight, its dot glowing back at the eye.
    int dot = kit.Glow("sight-dot", {1, 0.12f, 0.06f}, {1, 0.1f, 0.05f});
    r.Box(metal, {0, 0.05f, -0.02f}, {0.011f, 0.006f, 0.14f}, uv);
    for (int i = 0; i < 8; ++i)
        r.Box(metal, {0, 0.057f, -0.13f + 0.032f * float(i)}, {0.012f, 0.003f, 0.006f}, uv);
    r.Tube(metal, {0, 0.078f, -0.07f}, {0, 0.078f, 0.01f},
           {{0.02f, 0}, {0.018f, 0.01f}, {0.018f, 0.07f}, {0.021f, 0.08f}}, 10, uv);
    r.Box(metal, {0, 0.06f, -0.03f}, {0.01f, 0.01f, 0.02f}, uv);  // its mount
    r.Lathe(dot, {{0, 0}, {0.004f, 0.001f}, {0, 0.002f}}, 8, uv,
            glm::translate(glm::mat4(1), {0, 0.078f, -0.05f}) * RotX(-90), 1, 1, false);
    // An ejection port on the right and a charging handle at the back.
    r.Box(grip, {0.026f, 0.015f, 0.02f}, {0.002f, 0.012f, 0.04f}, uv);
    r.Box(metal, {0, 0.04f, -0.16f}, {0.018f, 0.008f, 0.012f}, uv);
    r.Box(metal, {0, 0.05f, 0.16f}, {0.006f, 0.025f, 0.006f}, uv);            // front sight
    r.Box(grip, {0, -0.07f, 0.04f}, {0.018f, 0.06f, 0.045f}, uv, RotX(-12));  // magazine
    r.Box(grip, {0, -0.06f, -0.09f}, {0.016f, 0.045f, 0.02f}, uv, RotX(18));  // pistol grip
    r.Box(metal, {0, -0.035f, -0.045f}, {0.004f, 0.018f, 0.03f}, uv);         // trigger guard
    r.Tube(grip, {0, 0.005f, 0.15f}, {0, 0.005f, 0.33f}, {{0.03f, 0}, {0.028f, 0.18f}}, 8, uv);
    for (int i = 0; i < 4; ++i)  // the handguard's vents
        for (float x : {-1.f, 1.f})
            r.Box(metal, {0.029f * x, 0.012f, 0.18f + 0.04f * float(i)}, {0.003f, 0.006f, 0.012f},
                  uv);
    r.Tube(metal, {0, 0.005f, 0.33f}, {0, 0.005f, 0.42f},
           {{0.009f, 0}, {0.009f, 0.07f}, {0.013f, 0.071f}, {0.013f, 0.09f}}, 8, uv);
    r.Tube(metal, {0, 0.0f, -0.15f}, {0, 0.0f, -0.22f}, {{0.012f, 0}, {0.012f, 0.07f}}, 6, uv);
    r.Box(grip, {0, -0.01f, -0.3f}, {0.022f, 0.045f, 0.08f}, uv);      // stock
    r.Box(grip, {0, -0.015f, -0.385f}, {0.024f, 0.055f, 0.008f}, uv);  // butt plate
    Finish(m, std::move(r), "Rifle");
    return m;
}

// ---------------------------------------------------------------------------------------
// Static props and buildings

Model Barrel() {
    Model m;
    m.name = "barrel";
    Kit kit(m);
    int drum = kit.Strips("barrel", {"rust-red", "hazard"}, 128, 0.5f, 0.55f);
    Mesh b;
    b.Lathe(drum,
            {{0.42f, 0},
             {0.45f, 0.02f},
             {0.45f, 0.42f},
             {0.468f, 0.45f},
             {0.45f, 0.48f},
             {0.45f, 1.38f},
             {0.42f, 1.4f}},
            16, UvMap::Strip(0, 2, 1.4f));
    b.Lathe(drum, {{0.462f, 0.94f}, {0.462f, 1.06f}}, 16, UvMap::Strip(1, 2, 0.6f), glm::mat4(1), 1,
            1, false);
    b.Lathe(drum, {{0.06f, 1.4f}, {0.06f, 1.42f}}, 8, UvMap::Strip(0, 2, 0.3f),
            glm::translate(glm::mat4(1), {0.25f, 0, 0.1f}));  // the bung
    Finish(m, std::move(b), "Barrel");
    return m;
}

Model Crate() {
    Model m;
    m.name = "crate";
    Kit kit(m);
    int crate = kit.Strips("crate", {"crate", "wood"}, 128);
    Mesh c;
    c.Box(crate, {0, 0, 0}, {0.5f, 0.5f, 0.5f}, UvMap::Strip(0, 2, 1));
    for (float x : {-1.f, 1.f})
        for (float z : {-1.f, 1.f})
            c.Box(crate, {0.49f * x, 0, 0.49f * z}, {0.03f, 0.51f, 0.03f},
                  UvMap::Strip(1, 2, 0.5f));
    Finish(m, std::move(c), "Crate");
    return m;
}

Model Haybale() {
    Model m;
    m.name = "haybale";
    Kit kit(m);
    int hay = kit.Surface("hay", 128);
    // A round bale of radius 0.6 and width 1.6 lying along the object's local y (the template
    // turns it onto its side), made at size and divided by the template's scale.
    Mesh h;
    Range r = h.Lathe(hay,
                      {{0, -0.8f},
                       {0.3f, -0.8f},
                       {0.52f, -0.79f},
                       {0.585f, -0.74f},
                       {0.6f, -0.6f},
                       {0.61f, 0},
                       {0.6f, 0.6f},
                       {0.585f, 0.74f},
                       {0.52f, 0.79f},
                       {0.3f, 0.8f},
                       {0, 0.8f}},
                      18, UvMap::Repeat(0.8f), glm::mat4(1), 1, 1, false);
    h.Displace(r, [](glm::vec3 p) {
        float d = 0.015f * Lumpy(p * 6.f, 201);
        glm::vec2 radial(p.x, p.z);
        float len = glm::length(radial);
        if (len > 1e-4f) radial *= (len + d) / len;
        return glm::vec3(radial.x, p.y, radial.y);
    });
    Unscale(h, {1.2f, 0.8f, 1.2f});
    Finish(m, std::move(h), "HayBale");
    return m;
}

Model Fence() {
    Model m;
    m.name = "fence";
    Kit kit(m);
    int wood = kit.Surface("wood", 128, glm::vec4(0.85f, 0.85f, 0.85f, 1));
    Mesh f;
    UvMap uv = UvMap::Repeat(1.0f);
    for (float x : {-5.f, 0.f, 5.f}) {
        f.Box(wood, {x, 0.65f, 0}, {0.1f, 0.65f, 0.1f}, uv);
        f.Prism(wood, {{-0.1f, 1.3f}, {0.1f, 1.3f}, {0, 1.42f}}, -0.1f, 0.1f, uv,
                glm::translate(glm::mat4(1), {x, 0, 0}));
    }
    for (float y : {1.1f, 0.55f}) {
        // Two boards a rail, each a little crooked.
        f.Box(wood, {-2.5f, y, 0.1f}, {2.52f, 0.075f, 0.025f}, uv, RotZ(y > 1 ? 0.6f : -0.5f));
        f.Box(wood, {2.5f, y, 0.1f}, {2.52f, 0.075f, 0.025f}, uv, RotZ(y > 1 ? -0.4f : 0.7f));
    }
    f.Box(wood, {-2.5f, 0.8f, 0.1f}, {2.45f, 0.06f, 0.02f}, uv, RotZ(6.5f));  // a brace
    Finish(m, std::move(f), "Fence");
    return m;
}

Model Wall() {
    Model m;
    m.name = "wall";
    Kit kit(m);
    int concrete = kit.Surface("concrete", 128);
    // A 20 x 6 x 1.5 wall of blocks with a coping and piers, made at size and divided by the
    // template's scale (the template's box is centred on its object).
    Mesh w;
    UvMap uv = UvMap::Repeat(2.0f);
    w.Box(concrete, {0, -0.1f, 0}, {10, 2.9f, 0.75f}, uv);
    w.Box(concrete, {0, 2.9f, 0}, {10, 0.1f, 0.8f}, UvMap::Repeat(1.0f));
    for (float x : {-9.6f, -4.8f, 0.f, 4.8f, 9.6f})
        w.Box(concrete, {x, -0.2f, 0}, {0.4f, 2.8f, 0.85f}, uv);
    Unscale(w, {20, 6, 1.5f});
    Finish(m, std::move(w), "Wall");
    return m;
}

Model Stone() {
    Model m;
    m.name = "stone";
    Kit kit(m);
    int stone = kit.Surface("stone", 128);
    // A rough block 2.5 x 4 x 1.6, centred, rounded at its edges.
    Mesh s;
    glm::vec3 half(1.25f, 2.f, 0.8f);
    Range r = s.Ellipsoid(stone, {0, 0, 0}, {1, 1, 1}, 12, 8, UvMap::Repeat(1.5f));
    s.Displace(r, [half](glm::vec3 p) {
        glm::vec3 q = glm::sign(p) * glm::pow(glm::abs(p), glm::vec3(0.3f));
        q *= half;
        return q * (1 + 0.06f * Lumpy(q * 1.2f, 211));
    });
    Unscale(s, {2.5f, 4, 1.6f});
    Finish(m, std::move(s), "Stone");
    return m;
}

Model EntranceSign() {
    Model m;
    m.name = "entrance-sign";
    Kit kit(m);
    int sign = kit.Strips("sign", {"sign-paint", "hazard", "steel"}, 128, 0.3f, 0.6f);
    Mesh s;
    s.Box(sign, {0, 0, 0}, {3.5f, 0.55f, 0.075f}, UvMap::Strip(0, 3, 2.f));
    s.Box(sign, {0, 0, -0.09f}, {3.3f, 0.125f, 0.01f}, UvMap::Strip(1, 3, 1.f));
    // Chevrons along the stripe and a steel frame round the board.
    for (int i = 0; i < 7; ++i)
        s.Box(sign, {-3.f + float(i), 0, -0.1f}, {0.05f, 0.13f, 0.01f}, UvMap::Strip(0, 3, 1.f),
              RotZ(35));
    s.Box(sign, {0, 0.58f, 0}, {3.58f, 0.04f, 0.09f}, UvMap::Strip(2, 3, 1.f));
    s.Box(sign, {0, -0.58f, 0}, {3.58f, 0.04f, 0.09f}, UvMap::Strip(2, 3, 1.f));
    for (float x : {-3.55f, 3.55f})
        s.Box(sign, {x, 0, 0}, {0.04f, 0.58f, 0.09f}, UvMap::Strip(2, 3, 1.f));
    Finish(m, std::move(s), "Sign");
    return m;
}

Model GateLamp() {
    Model m;
    m.name = "gate-lamp";
    Kit kit(m);
    int steel = kit.Surface("steel", 64, glm::vec4(1), 0.6f, 0.5f);
    int glow = kit.Glow("lamp-glass", {1, 0.85f, 0.55f}, {1, 0.8f, 0.45f});
    Mesh l;
    l.Box(steel, {0, 0.05f, 0.03f}, {0.25f, 0.13f, 0.15f}, UvMap::Repeat(0.5f));
    l.Box(glow, {0, -0.1f, -0.05f}, {0.22f, 0.06f, 0.14f}, UvMap::Repeat(0.5f));
    l.Box(steel, {0, 0.05f, 0.2f}, {0.05f, 0.05f, 0.05f}, UvMap::Repeat(0.5f));  // bracket
    Finish(m, std::move(l), "Housing");
    return m;
}

Model Lamppost() {
    Model m;
    m.name = "lamppost";
    Kit kit(m);
    int steel = kit.Surface("steel", 64, glm::vec4(1), 0.6f, 0.5f);
    int glow = kit.Glow("lamp-glass", {1, 0.9f, 0.6f}, {1, 0.85f, 0.5f});
    Mesh l;
    UvMap uv = UvMap::Repeat(1.f);
    l.Lathe(steel, {{0.2f, 0}, {0.18f, 0.25f}, {0.11f, 0.35f}, {0.1f, 4.0f}, {0.07f, 5.0f}}, 10,
            uv);
    l.Tube(steel, {0, 4.9f, -0.05f}, {0, 4.9f, 1.0f}, {{0.06f, 0}, {0.05f, 1.05f}}, 8, uv);
    l.Tube(steel, {0, 4.35f, 0.05f}, {0, 4.85f, 0.55f}, {{0.03f, 0}, {0.03f, 0.7f}}, 6, uv);
    // The shade over the glass.
    l.Lathe(steel, {{0.3f, 0}, {0.28f, 0.06f}, {0.12f, 0.18f}, {0.04f, 0.22f}}, 12, uv,
            glm::translate(glm::mat4(1), {0, 4.75f, 1.0f}));
    Finish(m, std::move(l), "LampPost");
    // The glass on a root node of its own, so it is the template's "Glass" (whichever name
    // the post has in the scene), whose glow goes out when the post is knocked down.
    Mesh g;
    g.Lathe(glow, {{0.0f, 0}, {0.2f, 0.02f}, {0.24f, 0.12f}, {0.26f, 0.15f}}, 12, uv,
            glm::translate(glm::mat4(1), {0, -0.1f, 0}), 1, 1, false);
    Finish(m, std::move(g), "Glass", -1, {0, 4.7f, 1.0f});
    return m;
}

Model Tree() {
    Model m;
    m.name = "tree";
    Kit kit(m);
    int tree = kit.Strips("tree", {"bark", "leaves"}, 128);
    Mesh t;
    Range trunk = t.Lathe(
        tree,
        {{0.4f, -0.2f}, {0.3f, 0.2f}, {0.25f, 1.0f}, {0.22f, 3.0f}, {0.17f, 4.6f}, {0.1f, 5.6f}}, 8,
        UvMap::Strip(0, 2, 1.5f));
    t.Displace(trunk, [](glm::vec3 p) {
        return p + glm::vec3(0.08f * std::sin(p.y * 0.9f), 0, 0.06f * std::cos(p.y * 0.7f));
    });
    // Boughs into the crown.
    const glm::vec3 boughs[3] = {{1.3f, 5.6f, 0.4f}, {-1.1f, 6.0f, -0.6f}, {0.2f, 6.4f, -1.3f}};
    for (const glm::vec3& b : boughs)
        t.Tube(tree, {0, 4.2f, 0}, b, {{0.12f, 0}, {0.05f, glm::length(b - glm::vec3(0, 4.2f, 0))}},
               5, UvMap::Strip(0, 2, 1.f), 1, 1, false);
    // The crown: lumps of foliage round a middle one, filling the old sphere's place.
    struct Lump {
        glm::vec3 c, r;
    };
    const Lump lumps[4] = {{{0, 6.9f, 0}, {1.75f, 1.95f, 1.75f}},
                           {{1.1f, 6.0f, 0.5f}, {1.2f, 1.1f, 1.2f}},
                           {{-1.0f, 6.2f, -0.6f}, {1.2f, 1.2f, 1.1f}},
                           {{0.3f, 5.9f, -1.2f}, {1.1f, 1.0f, 1.0f}}};
    uint32_t seed = 301;
    for (const Lump& l : lumps) {
        Range r = t.Ellipsoid(tree, l.c, l.r, 8, 6, UvMap::Strip(1, 2, 1.2f));
        t.Displace(r, [c = l.c, s = seed++](glm::vec3 p) {
            glm::vec3 d = p - c;
            return c + d * (1 + 0.35f * Lumpy(p * 0.9f, s));
        });
    }
    Finish(m, std::move(t), "Tree");
    return m;
}

Model Pine() {
    Model m;
    m.name = "pine";
    Kit kit(m);
    int pine = kit.Strips("pine", {"bark", "needles"}, 128);
    Mesh t;
    t.Lathe(pine, {{0.35f, -0.2f}, {0.24f, 0.3f}, {0.2f, 3.0f}, {0.06f, 10.2f}}, 8,
            UvMap::Strip(0, 2, 1.5f));
    // Tiers of drooping boughs, widest at the bottom, from 3 up to the top at 10.6.
    const int tiers = 5;
    for (int i = 0; i < tiers; ++i) {
        float f = float(i) / float(tiers - 1);
        float base = 3.0f + 6.0f * f, r = 1.75f - 1.2f * f, h = 2.3f - 0.6f * f;
        Range c = t.Lathe(
            pine, {{0.15f, base + 0.35f}, {r, base}, {r * 0.62f, base + h * 0.35f}, {0, base + h}},
            10, UvMap::Strip(1, 2, 1.2f), RotY(float(i) * 37), 1, 1, false);
        t.Displace(c, [i](glm::vec3 p) {
            glm::vec2 q(p.x, p.z);
            float len = glm::length(q);
            if (len < 1e-4f) return p;
            float k = 1 + 0.22f * Lumpy(p * 1.6f, 401 + uint32_t(i));
            return glm::vec3(p.x * k, p.y - 0.15f * (k - 1) * len, p.z * k);
        });
    }
    Finish(m, std::move(t), "Pine");
    return m;
}

Model Farmhouse() {
    Model m;
    m.name = "farmhouse";
    Kit kit(m);
    // Plaster, shingles, wood and white paint in one picture of four strips: one draw.
    enum { kPlaster, kRoof, kWood, kTrim };
    int house = kit.Strips("house", {"plaster", "shingles", "wood", "white-paint"}, 128);
    int window = kit.Glow("window", {0.9f, 0.75f, 0.3f}, {0.55f, 0.42f, 0.15f});
    Mesh h;
    auto box = [&](int surface, glm::vec3 c, glm::vec3 half, const glm::mat4& turn = glm::mat4(1)) {
        const float metres[4] = {3, 2.5f, 1.2f, 1};
        h.Box(house, c, half, UvMap::Strip(surface, 4, metres[surface]), turn);
    };
    box(kPlaster, {0, 3, 0}, {6, 3, 4.5f});
    // Gables under a 31 degree roof with eaves past the walls.
    h.Prism(house, {{-6, 6}, {6, 6}, {0, 9.7f}}, -4.5f, 4.5f, UvMap::Strip(kPlaster, 4, 3));
    float slope = std::atan2(3.9f, 6.6f);
    float len = std::sqrt(6.6f * 6.6f + 3.9f * 3.9f);
    for (float side : {-1.f, 1.f})
        box(kRoof, {side * 3.3f, 7.85f + 0.1f, 0}, {len / 2, 0.1f, 4.9f},
            RotZ(-side * glm::degrees(slope)));
    box(kRoof, {0, 9.86f, 0}, {0.2f, 0.12f, 4.95f});       // ridge
    box(kPlaster, {2.8f, 9.2f, 2}, {0.45f, 1.4f, 0.45f});  // chimney
    box(kTrim, {2.8f, 10.65f, 2}, {0.52f, 0.08f, 0.52f});
    // The door on the front (-Z), a porch roof over it and steps.
    box(kWood, {0, 1.2f, -4.55f}, {0.7f, 1.2f, 0.05f});
    for (float x : {-0.78f, 0.78f}) box(kTrim, {x, 1.25f, -4.56f}, {0.08f, 1.3f, 0.07f});
    box(kTrim, {0, 2.5f, -4.56f}, {0.86f, 0.08f, 0.07f});
    box(kRoof, {0, 3.0f, -5.3f}, {1.5f, 0.06f, 0.9f}, RotX(-12));
    for (float x : {-1.3f, 1.3f}) box(kWood, {x, 1.45f, -6.0f}, {0.07f, 1.45f, 0.07f});
    box(kWood, {0, 0.1f, -5.2f}, {1.2f, 0.1f, 0.6f});
    // Windows: lit panes in white frames with shutters, front and sides.
    auto windowAt = [&](glm::vec3 c, glm::vec3 outward) {
        glm::vec3 along = glm::cross(glm::vec3(0, 1, 0), outward);
        glm::mat4 turn(glm::vec4(along, 0), glm::vec4(0, 1, 0, 0), glm::vec4(outward, 0),
                       glm::vec4(0, 0, 0, 1));
        auto at = [&](glm::vec3 local) { return c + glm::vec3(turn * glm::vec4(local, 0)); };
        h.Box(window, at({0, 0, 0.02f}), {0.75f, 0.6f, 0.04f}, UvMap::Repeat(1.f), turn);
        box(kTrim, at({0, 0.64f, 0.06f}), {0.85f, 0.06f, 0.06f}, turn);
        box(kTrim, at({0, -0.66f, 0.1f}), {0.9f, 0.06f, 0.1f}, turn);
        box(kTrim, at({0, 0, 0.07f}), {0.04f, 0.6f, 0.04f}, turn);
        box(kTrim, at({0, 0, 0.07f}), {0.75f, 0.04f, 0.04f}, turn);
        for (float x : {-1.f, 1.f})
            box(kWood, at({x * 1.05f, 0, 0.05f}), {0.28f, 0.65f, 0.04f}, turn);
    };
    windowAt({3, 3.5f, -4.5f}, {0, 0, -1});
    windowAt({-3, 3.5f, -4.5f}, {0, 0, -1});
    windowAt({3, 3.5f, 4.5f}, {0, 0, 1});
    windowAt({-3, 3.5f, 4.5f}, {0, 0, 1});
    windowAt({6, 3.5f, -1.5f}, {1, 0, 0});
    windowAt({6, 3.5f, 2.0f}, {1, 0, 0});
    windowAt({-6, 3.5f, 0}, {-1, 0, 0});
    windowAt({0, 7.3f, -4.5f}, {0, 0, -1});
    // Corner boards and a plinth.
    for (float x : {-1.f, 1.f})
        for (float z : {-1.f, 1.f}) box(kTrim, {6 * x, 3, 4.5f * z}, {0.1f, 3, 0.1f});
    box(kPlaster, {0, 0.25f, 0}, {6.08f, 0.25f, 4.58f});
    Finish(m, std::move(h), "Farmhouse");
    return m;
}

Model Barn() {
    Model m;
    m.name = "barn";
    Kit kit(m);
    // Boards, roofing and white paint in one picture of three strips: one draw.
    int barn = kit.Strips("barn", {"planks", "roof-metal", "white-paint"}, 128);
    Mesh b;
    b.Box(barn, {0, 4, 0}, {7, 4, 10}, UvMap::Strip(0, 3, 4.f));
    // A gambrel roof: steep lower slopes, shallow upper ones, over plank gables.
    const glm::vec2 eave(7.4f, 7.8f), knee(4.6f, 11.3f), ridge(0, 13.4f);
    b.Prism(barn, {{-7, 8}, {7, 8}, {4.5f, 11.1f}, {0, 13.2f}, {-4.5f, 11.1f}}, -10, 10,
            UvMap::Strip(0, 3, 4.f));
    for (float side : {-1.f, 1.f}) {
        for (int part = 0; part < 2; ++part) {
            glm::vec2 a = part ? knee : eave, c = part ? ridge : knee;
            a.x *= side;
            c.x *= side;
            glm::vec2 mid = (a + c) * 0.5f, d = c - a;
            float angle = glm::degrees(std::atan2(d.y, d.x));
            b.Box(barn, {mid.x, mid.y, 0}, {glm::length(d) / 2 + 0.1f, 0.1f, 10.3f},
                  UvMap::Strip(1, 3, 2.f), RotZ(angle));
        }
    }
    // The gate (front, -Z): two leaves with white frames and crossed braces.
    for (float x : {-1.25f, 1.25f}) {
        b.Box(barn, {x, 2.5f, -10.05f}, {1.23f, 2.5f, 0.05f}, UvMap::Strip(0, 3, 2.f));
        glm::vec3 c(x, 2.5f, -10.12f);
        b.Box(barn, c + glm::vec3(0, 2.42f, 0), {1.25f, 0.09f, 0.04f}, UvMap::Strip(2, 3, 1.f));
        b.Box(barn, c + glm::vec3(0, -2.42f, 0), {1.25f, 0.09f, 0.04f}, UvMap::Strip(2, 3, 1.f));
        b.Box(barn, c + glm::vec3(-1.16f, 0, 0), {0.09f, 2.5f, 0.04f}, UvMap::Strip(2, 3, 1.f));
        b.Box(barn, c + glm::vec3(1.16f, 0, 0), {0.09f, 2.5f, 0.04f}, UvMap::Strip(2, 3, 1.f));
        float diag = glm::degrees(std::atan2(4.8f, 2.3f));
        b.Box(barn, c, {2.7f, 0.08f, 0.035f}, UvMap::Strip(2, 3, 1.f), RotZ(diag));
        b.Box(barn, c, {2.7f, 0.08f, 0.035f}, UvMap::Strip(2, 3, 1.f), RotZ(-diag));
    }
    // The loft door and its hoist beam, corner boards.
    b.Box(barn, {0, 9.6f, -10.04f}, {1.0f, 1.0f, 0.05f}, UvMap::Strip(2, 3, 1.f));
    b.Box(barn, {0, 9.6f, -10.1f}, {0.9f, 0.9f, 0.05f}, UvMap::Strip(0, 3, 2.f));
    b.Box(barn, {0, 11.7f, -10.6f}, {0.12f, 0.12f, 0.7f}, UvMap::Strip(0, 3, 1.f));
    for (float x : {-1.f, 1.f})
        for (float z : {-1.f, 1.f})
            b.Box(barn, {7 * x, 4, 10 * z}, {0.12f, 4, 0.12f}, UvMap::Strip(2, 3, 1.f));
    // Windows down the sides.
    for (float x : {-1.f, 1.f})
        for (float z : {-6.f, 0.f, 6.f}) {
            b.Box(barn, {7.02f * x, 5.0f, z}, {0.05f, 0.7f, 0.7f}, UvMap::Strip(2, 3, 1.f));
            b.Box(barn, {7.06f * x, 5.0f, z}, {0.03f, 0.58f, 0.58f}, UvMap::Strip(0, 3, 2.f));
        }
    Finish(m, std::move(b), "Barn");
    return m;
}

Model Copter() {
    Model m;
    m.name = "copter";
    Kit kit(m);
    int body = kit.Surface("olive", 128, glm::vec4(1), 0.35f, 0.6f);
    int dark = kit.Surface("gunmetal", 64, glm::vec4(1), 0.6f, 0.5f);
    int glass = m.AddMaterial(
        {"canopy", {0.45f, 0.55f, 0.65f, 0.7f}, -1, 0.2f, 0.1f, {0, 0, 0}, -1, true, false});
    Mesh c;
    UvMap uv = UvMap::Repeat(2.f);
    Range cabin = c.Ellipsoid(body, {0, 0, -0.1f}, {1.3f, 1.2f, 2.1f}, 16, 10, uv);
    c.Displace(cabin, [](glm::vec3 p) {
        // Flatter below, a little boxier at the sides.
        if (p.y < 0) p.y *= 0.8f;
        p.x *= 1 + 0.08f * (1 - std::abs(p.y) / 1.2f);
        return p;
    });
    c.Ellipsoid(glass, {0, 0.25f, 1.3f}, {0.95f, 0.75f, 0.95f}, 12, 8, uv);
    c.Tube(body, {0, 0.35f, -1.6f}, {0, 0.6f, -7.2f},
           {{0.5f, 0}, {0.32f, 1.2f}, {0.17f, 5.4f}, {0.12f, 5.6f}}, 10, uv);
    // The fin, the tail plane, the tail rotor.
    c.Prism(body, {{-7.3f, 0.4f}, {-6.5f, 0.5f}, {-6.8f, 2.1f}, {-7.4f, 2.2f}}, -0.07f, 0.07f, uv,
            RotY(90) * RotY(180));
    c.Box(body, {0, 0.55f, -6.1f}, {1.0f, 0.04f, 0.3f}, uv);
    c.Box(dark, {0.16f, 1.35f, -7.0f}, {0.02f, 0.7f, 0.07f}, uv, RotX(20));
    c.Box(dark, {0.16f, 1.35f, -7.0f}, {0.02f, 0.07f, 0.7f}, uv, RotX(20));
    // The engine housing and mast over the cabin.
    c.Box(body, {0, 1.15f, -0.4f}, {0.6f, 0.25f, 1.1f}, uv);
    c.Tube(body, {0, 1.3f, -1.5f}, {0, 1.2f, 0.7f}, {{0.3f, 0}, {0.45f, 0.7f}, {0.2f, 2.2f}}, 10,
           uv);
    c.Tube(dark, {0, 1.3f, -0.1f}, {0, 1.5f, -0.1f}, {{0.1f, 0}, {0.1f, 0.2f}}, 8, uv);
    // Skids and their struts.
    for (float x : {-1.f, 1.f}) {
        c.Tube(dark, {1.1f * x, -1.5f, -1.6f}, {1.1f * x, -1.5f, 1.7f},
               {{0.06f, 0}, {0.06f, 3.2f}, {0.03f, 3.3f}}, 6, uv);
        for (float z : {-0.9f, 0.9f})
            c.Tube(dark, {1.1f * x, -1.5f, z}, {0.7f * x, -0.85f, z}, {{0.045f, 0}, {0.045f, 0.8f}},
                   6, uv);
    }
    Finish(m, std::move(c), "Copter");
    return m;
}

Model CopterRotor() {
    Model m;
    m.name = "copter-rotor";
    Kit kit(m);
    int dark = kit.Surface("gunmetal", 64, glm::vec4(1), 0.5f, 0.5f);
    Mesh r;
    UvMap uv = UvMap::Repeat(1.f);
    r.Tube(dark, {0, -0.1f, 0}, {0, 0.12f, 0}, {{0.22f, 0}, {0.16f, 0.22f}}, 10, uv);
    for (int i = 0; i < 4; ++i) {
        // Four blades along the old cross, each tapering to its tip and a little twisted.
        glm::mat4 turn = RotY(90.f * float(i));
        r.Box(dark, glm::vec3(turn * glm::vec4(0, 0, 2.85f, 1)), {0.2f, 0.03f, 2.65f}, uv,
              turn * RotZ(4));
    }
    Finish(m, std::move(r), "Rotor");
    return m;
}

Model SupplyBox(bool health) {
    Model m;
    m.name = health ? "health-box" : "ammo-box";
    Kit kit(m);
    int paint = kit.Surface(health ? "white-paint" : "olive", 64, glm::vec4(1), 0.3f, 0.6f);
    int mark = health ? kit.Glow("cross", {0.9f, 0.1f, 0.1f}, {0.25f, 0.02f, 0.02f})
                      : kit.Glow("mark", {1, 0.85f, 0.2f}, {0.2f, 0.15f, 0.02f});
    int steel = paint;  // handles and hinges painted over with the box
    Mesh b;
    UvMap uv = UvMap::Repeat(0.8f);
    b.Box(paint, {0, 0.36f, 0}, {0.4f, 0.21f, 0.25f}, uv);
    b.Box(paint, {0, 0.6f, 0}, {0.41f, 0.04f, 0.26f}, uv);  // the lid
    for (float x : {-1.f, 1.f}) {
        b.Box(steel, {0.3f * x, 0.4f, -0.255f}, {0.03f, 0.2f, 0.01f}, uv);
        b.Box(steel, {0.415f * x, 0.45f, 0}, {0.012f, 0.03f, 0.1f}, uv);  // handles
    }
    if (health) {
        for (float face : {-0.262f, 0.262f}) {
            b.Box(mark, {0, 0.38f, face}, {0.15f, 0.05f, 0.01f}, uv);
            b.Box(mark, {0, 0.38f, face}, {0.05f, 0.15f, 0.01f}, uv);
        }
        b.Box(mark, {0, 0.645f, 0}, {0.15f, 0.01f, 0.05f}, uv);
        b.Box(mark, {0, 0.645f, 0}, {0.05f, 0.01f, 0.15f}, uv);
    } else {
        b.Box(mark, {0, 0.4f, -0.262f}, {0.25f, 0.075f, 0.01f}, uv);
        for (int i = 0; i < 3; ++i)  // rounds painted on the lid
            b.Tube(mark, {-0.1f + 0.1f * float(i), 0.64f, -0.1f},
                   {-0.1f + 0.1f * float(i), 0.64f, 0.12f},
                   {{0.02f, 0}, {0.02f, 0.16f}, {0, 0.22f}}, 6, uv);
    }
    Finish(m, std::move(b), health ? "HealthBox" : "AmmoBox");
    return m;
}

// The thrown bottle, lying along +Z as the flying bottle's glass did.
Model FlyingBottle() {
    Model m;
    m.name = "bottle";
    int glass = m.AddMaterial(
        {"bottle-glass", {0.15f, 0.5f, 0.2f, 0.8f}, -1, 0, 0.1f, {0, 0, 0}, -1, true, false});
    Mesh b;
    BottleShape(b, glass, 1.1f, RotX(90));
    Finish(m, std::move(b), "FlyingBottle");
    return m;
}

// A key item: a crate of explosives ("Crate") with a bundle of dynamite on it ("Sticks"),
// each a root node so it is the template's object of that name (the decoy hides the sticks
// and paints the crate its own colour).
Model KeyItem() {
    Model m;
    m.name = "key-item";
    Kit kit(m);
    int box = kit.Strips("key-item", {"crate", "hazard", "rust-red", "glove"}, 128);
    Mesh c;
    c.Box(box, {0, 0, 0}, {0.45f, 0.3f, 0.3f}, UvMap::Strip(0, 4, 1));
    for (float z : {-1.f, 1.f})
        c.Box(box, {0, 0.05f, 0.305f * z}, {0.35f, 0.06f, 0.01f}, UvMap::Strip(1, 4, 0.5f));
    Finish(m, std::move(c), "Crate", -1, {0, 0.3f, 0});
    Mesh d;
    for (int i = 0; i < 3; ++i) {
        float y = i == 2 ? 0.07f : 0, z = i == 2 ? 0 : (i ? 0.04f : -0.04f);
        d.Tube(box, {-0.2f, y, z}, {0.2f, y, z}, {{0.04f, 0}, {0.04f, 0.4f}}, 8,
               UvMap::Strip(2, 4, 0.3f));
    }
    for (float x : {-0.1f, 0.1f})
        d.Lathe(box, {{0.086f, -0.045f}, {0.086f, 0.11f}}, 10, UvMap::Strip(3, 4, 0.3f),
                glm::translate(glm::mat4(1), {x, 0.02f, 0}) * RotZ(90), 1, 0.62f, false);
    d.Tube(box, {0.2f, 0.07f, 0}, {0.3f, 0.16f, 0.05f}, {{0.006f, 0}, {0.006f, 0.14f}}, 4,
           UvMap::Strip(3, 4, 0.3f));  // the fuse
    Finish(m, std::move(d), "Sticks", -1, {0, 0.645f, 0});
    return m;
}

// The barn's weather vane: a pole with the four points of the compass, and the turning
// arrow (its own model, on the template's "Vane"), head to -Z and its fin at +Z.
Model WeatherVane() {
    Model m;
    m.name = "weather-vane";
    Kit kit(m);
    int iron = kit.Surface("gunmetal", 64, glm::vec4(1), 0.7f, 0.5f);
    Mesh p;
    UvMap uv = UvMap::Repeat(0.5f);
    p.Lathe(iron, {{0.06f, 0}, {0.04f, 0.08f}, {0.03f, 1.2f}, {0.02f, 1.25f}}, 8, uv);
    p.Ellipsoid(iron, {0, 0.95f, 0}, {0.05f, 0.05f, 0.05f}, 8, 5, uv);
    for (int i = 0; i < 4; ++i) {
        glm::mat4 turn = RotY(90.f * float(i));
        p.Box(iron, glm::vec3(turn * glm::vec4(0, 0.85f, 0.22f, 1)), {0.012f, 0.012f, 0.22f}, uv,
              turn);
        p.Box(iron, glm::vec3(turn * glm::vec4(0, 0.85f, 0.46f, 1)), {0.005f, 0.06f, 0.04f}, uv,
              turn);
    }
    Finish(m, std::move(p), "WeatherVane");
    return m;
}

Model WeatherVaneArrow() {
    Model m;
    m.name = "weather-vane-arrow";
    Kit kit(m);
    int iron = kit.Surface("gunmetal", 64, glm::vec4(1), 0.7f, 0.5f);
    Mesh a;
    UvMap uv = UvMap::Repeat(0.5f);
    a.Tube(iron, {0, 0, -0.75f}, {0, 0, 0.8f}, {{0.02f, 0}, {0.02f, 1.55f}}, 6, uv);
    // The head and the fin, flat plates in the vertical plane.
    a.Prism(iron, {{-0.95f, 0}, {-0.7f, -0.12f}, {-0.7f, 0.12f}}, -0.012f, 0.012f, uv, RotY(-90));
    a.Prism(iron, {{0.45f, -0.05f}, {0.95f, -0.22f}, {0.95f, 0.25f}, {0.55f, 0.08f}}, -0.01f, 0.01f,
            uv, RotY(-90));
    Finish(m, std::move(a), "Vane");
    return m;
}

// A signpost: a board on a post, the board painted with a big "i".
Model InfoPoint() {
    Model m;
    m.name = "info-point";
    Kit kit(m);
    int wood = kit.Surface("wood", 64);
    Material board;
    board.name = "info-board";
    board.texture = m.AddTexture("info-board", EncodePng(Paint(128, 96, [](double u, double v) {
                                     glm::vec3 c(0.85, 0.78, 0.3);
                                     c *= float(0.9 + 0.15 * TileNoise(u * 8, v * 8, 8, 3, 171));
                                     double edge = std::min(std::min(u, 1 - u), std::min(v, 1 - v));
                                     if (edge < 0.06) c = {0.2, 0.16, 0.1};
                                     double du = (u - 0.5) * 1.33, dv = v - 0.27;
                                     if (du * du + dv * dv < 0.006) c = {0.12, 0.12, 0.14};
                                     if (std::abs(u - 0.5) < 0.05 && v > 0.4 && v < 0.8)
                                         c = {0.12, 0.12, 0.14};
                                     return c;
                                 })));
    int paint = m.AddMaterial(board);
    Mesh s;
    s.Box(paint, {0, 1.6f, 0}, {0.6f, 0.4f, 0.04f}, UvMap::Tile(0, 0, 1, 1));
    s.Lathe(wood, {{0.07f, 0}, {0.06f, 0.1f}, {0.055f, 1.9f}, {0.0f, 1.95f}}, 8, UvMap::Repeat(1.f),
            glm::translate(glm::mat4(1), {0, 0, 0.1f}));
    s.Box(wood, {0, 2.03f, 0}, {0.64f, 0.03f, 0.07f}, UvMap::Repeat(1.f));  // a little roof
    Finish(m, std::move(s), "InfoPoint");
    return m;
}

// The windmill's tower with its head and tail vane; the rotor is a model of its own, as it
// turns on its own object.
Model Windmill() {
    Model m;
    m.name = "windmill";
    Kit kit(m);
    int steel = kit.Surface("metal", 128, glm::vec4(0.9f, 0.9f, 0.92f, 1), 0.6f, 0.5f);
    int red = kit.Surface("rust-red", 64, glm::vec4(1), 0.4f, 0.6f);
    Mesh w;
    UvMap uv = UvMap::Repeat(2.f);
    w.Lathe(steel, {{0.9f, 0}, {0.8f, 0.4f}, {0.5f, 11.6f}, {0.45f, 12.0f}}, 8, uv);
    w.Lathe(steel, {{0.9f, 11.8f}, {0.9f, 11.9f}}, 12, uv);                 // the platform
    w.Ellipsoid(steel, {0, 12.4f, 0.2f}, {0.6f, 0.55f, 1.25f}, 10, 6, uv);  // the head
    w.Tube(steel, {0, 12.4f, 1.2f}, {0, 12.4f, 2.4f}, {{0.08f, 0}, {0.06f, 1.2f}}, 6, uv);
    w.Prism(red, {{1.6f, -0.8f}, {4.2f, -0.5f}, {4.2f, 0.9f}, {1.6f, 0.7f}}, -0.04f, 0.04f, uv,
            glm::translate(glm::mat4(1), {0, 12.4f, 0}) * RotY(-90));
    Finish(m, std::move(w), "Windmill");
    return m;
}

Model WindmillRotor() {
    Model m;
    m.name = "windmill-rotor";
    Kit kit(m);
    int steel = kit.Surface("metal", 64, glm::vec4(0.6f, 0.6f, 0.62f, 1), 0.6f, 0.5f);
    int blade = kit.Surface("white-paint", 64);
    Mesh r;
    r.Ellipsoid(steel, {0, 0, 0}, {0.3f, 0.3f, 0.25f}, 10, 6, UvMap::Repeat(1.f));
    for (int i = 0; i < 4; ++i) {
        glm::mat4 turn = RotZ(90.f * float(i));
        // Each blade a little wider at its tip and pitched into the wind.
        r.Box(blade, glm::vec3(turn * glm::vec4(0, 2.7f, 0, 1)), {0.26f, 2.4f, 0.03f},
              UvMap::Repeat(1.f), turn * RotY(12));
        r.Box(steel, glm::vec3(turn * glm::vec4(0, 1.3f, 0, 1)), {0.04f, 1.3f, 0.04f},
              UvMap::Repeat(1.f), turn);
    }
    Finish(m, std::move(r), "Rotor");
    return m;
}

// The base's open shed: four posts under a sloping metal roof, and the monitor's stand.
Model Shed() {
    Model m;
    m.name = "shed";
    Kit kit(m);
    int wood = kit.Surface("wood", 128);
    int roof = kit.Surface("metal", 128, glm::vec4(0.6f, 0.62f, 0.65f, 1), 0.5f, 0.6f);
    int steel = kit.Surface("steel", 64, glm::vec4(1), 0.6f, 0.5f);
    Mesh s;
    for (float x : {-5.6f, 5.6f})
        for (float z : {-4.6f, 4.6f})
            s.Box(wood, {x, 2.1f, z}, {0.09f, 2.1f, 0.09f}, UvMap::Repeat(1.f));
    for (float z : {-4.6f, 4.6f})
        s.Box(wood, {0, 4.12f + z * 0.07f, z}, {5.75f, 0.1f, 0.08f}, UvMap::Repeat(1.f));
    s.Box(roof, {0, 4.3f, 0}, {6.2f, 0.09f, 5.2f}, UvMap::Repeat(2.f), RotX(-4));
    s.Box(steel, {0, 0.5f, 4.0f}, {0.5f, 0.5f, 0.25f}, UvMap::Repeat(1.f));
    Finish(m, std::move(s), "Shed");
    return m;
}

struct Entry {
    const char* file;
    std::function<Model()> make;
};

std::vector<Entry> Models() {
    const ZombieKind zombies[] = {
        {"zombie",
         {},
         {{0.55f, 0.62f, 0.45f}, {0.55f, 0.12f, 0.1f}, {0.2f, 0.22f, 0.3f}, 1, 0.6},
         {}},
        {"zombie-runner",
         {0.86f, 0.92f, 0.85f, 0.97f, 0},
         {{0.6f, 0.58f, 0.5f}, {0.22f, 0.3f, 0.2f}, {0.28f, 0.25f, 0.2f}, 2, 0.4},
         {}},
        {"zombie-sledge",
         {1.2f, 1.15f, 1.15f, 1.02f, 0},
         {{0.42f, 0.5f, 0.38f}, {0.16f, 0.14f, 0.12f}, {0.14f, 0.13f, 0.12f}, 3, 0.8},
         {true, false, false}},
        {"zombie-bottle",
         {1, 1, 1.05f, 1, 0},
         {{0.5f, 0.6f, 0.55f}, {0.14f, 0.2f, 0.48f}, {0.3f, 0.26f, 0.2f}, 4, 0.5},
         {false, true, false}},
        {"zombie-thrower",
         {1.02f, 1, 1.2f, 1, 0},
         {{0.52f, 0.56f, 0.42f}, {0.55f, 0.45f, 0.15f}, {0.22f, 0.2f, 0.15f}, 5, 0.5},
         {false, true, false}},
        {"zombie-dormant",
         {0.95f, 0.95f, 1, 1, 0},
         {{0.55f, 0.55f, 0.52f}, {0.35f, 0.35f, 0.35f}, {0.25f, 0.25f, 0.25f}, 6, 0.3},
         {}},
        {"boss",
         {1.32f, 1.25f, 1.25f, 1.06f, 6},
         {{0.38f, 0.45f, 0.36f}, {0.2f, 0.1f, 0.22f}, {0.12f, 0.1f, 0.1f}, 7, 1.0},
         {false, false, true}},
    };
    std::vector<Entry> out;
    for (const ZombieKind& z : zombies) out.push_back({z.file, [z] { return Zombie(z); }});
    out.push_back({"arms", Arms});
    out.push_back({"rifle", Rifle});
    out.push_back({"barrel", Barrel});
    out.push_back({"crate", Crate});
    out.push_back({"haybale", Haybale});
    out.push_back({"fence", Fence});
    out.push_back({"wall", Wall});
    out.push_back({"stone", Stone});
    out.push_back({"entrance-sign", EntranceSign});
    out.push_back({"gate-lamp", GateLamp});
    out.push_back({"lamppost", Lamppost});
    out.push_back({"tree", Tree});
    out.push_back({"pine", Pine});
    out.push_back({"farmhouse", Farmhouse});
    out.push_back({"barn", Barn});
    out.push_back({"copter", Copter});
    out.push_back({"copter-rotor", CopterRotor});
    out.push_back({"key-item", KeyItem});
    out.push_back({"weather-vane", WeatherVane});
    out.push_back({"weather-vane-arrow", WeatherVaneArrow});
    out.push_back({"bottle", FlyingBottle});
    out.push_back({"info-point", InfoPoint});
    out.push_back({"windmill", Windmill});
    out.push_back({"windmill-rotor", WindmillRotor});
    out.push_back({"shed", Shed});
    out.push_back({"ammo-box", [] { return SupplyBox(false); }});
    out.push_back({"health-box", [] { return SupplyBox(true); }});
    return out;
}

bool WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_models ASSETS_DIR\n");
        return 2;
    }
    std::filesystem::path assets = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(assets / "models", ec);
    std::filesystem::create_directories(assets / "textures", ec);
    size_t count = 0;
    for (const Entry& e : Models()) {
        Model model = e.make();
        std::filesystem::path path = assets / "models" / (std::string(e.file) + ".glb");
        if (!WriteFile(path, WriteGlb(model))) {
            std::fprintf(stderr, "make_models: cannot write %s\n", path.string().c_str());
            return 1;
        }
        std::printf("%-16s %6zu triangles\n", e.file, model.Triangles());
        ++count;
    }
    for (const char* ground : {"grass", "dirt"}) {
        std::filesystem::path path = assets / "textures" / (std::string(ground) + ".png");
        if (!WriteFile(path, EncodePng(Surface(ground, 256)))) {
            std::fprintf(stderr, "make_models: cannot write %s\n", path.string().c_str());
            return 1;
        }
    }
    std::printf("make_models: %zu models in %s\n", count, (assets / "models").string().c_str());
    return 0;
}
