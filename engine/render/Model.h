// A model file: a glTF 2.0 binary (.glb) with its node tree, meshes, materials, embedded PNG
// textures and skins, read once and shared by every object that shows it. A ModelRenderer
// turns it into objects.
//
// The file is read in the game's own frame (+Y up, +X right, +Z forward; triangles counter-
// clockwise seen from outside), as the game's model tool writes it: a model faces +Z and its
// left side is at -X, as the bodies' bones are placed. Texture coordinates start at the top
// left of the image, as glTF has them.
//
// What is read: POSITION, NORMAL (made from the faces when missing), TEXCOORD_0, TANGENT,
// JOINTS_0 and WEIGHTS_0 of triangle primitives; pbrMetallicRoughness base colour factor and
// texture, metallic and roughness factors, emissive factor and texture, alpha mode BLEND,
// double-sided; nodes with TRS or matrix; skins with inverse bind matrices. A file's own
// animations are not read (our clips drive the joints by name), nor normal maps (the lit
// shader has none), cameras or lights.
// Anything the file points to outside itself (a file beside it) is refused.
#pragma once

#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Fields.h"
#include "engine/core/World.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace engine {

// The joints a skinned body may have: the palette the lit shader holds (32 matrices keep a
// GLES 3.0 vertex shader within its 256 uniform vectors).
inline constexpr int kMaxSkinJoints = 32;

struct ModelNode {
    std::string name;
    int parent = -1;  // -1: a root of the model
    std::vector<int> children;
    glm::vec3 position{0.f};
    glm::quat rotation{1, 0, 0, 0};
    glm::vec3 scale{1.f};
    int mesh = -1;  // into Model::meshes
    int skin = -1;  // into Model::skins
};

// A glTF mesh: its primitives are the sub-meshes of one Mesh, each with its material.
struct ModelMesh {
    std::string name;
    std::shared_ptr<const Mesh> mesh;
    std::vector<MaterialRef> materials;  // one per sub-mesh
    int jointCount = 0;                  // skinned: one past the highest joint a vertex names
};

struct ModelSkin {
    std::vector<int> joints;             // nodes, in palette order
    std::vector<glm::mat4> inverseBind;  // one per joint
};

struct Model {
    std::string path;  // as the scene named it
    std::vector<ModelNode> nodes;
    std::vector<int> roots;
    std::vector<ModelMesh> meshes;
    std::vector<ModelSkin> skins;

    // The node of that name; -1 when none.
    int FindNode(std::string_view name) const;
};

// Reads a .glb from memory. False with one reason (without the path) when the bytes are not a
// model the game can draw. `name` keys its textures.
bool ReadModel(std::span<const uint8_t> bytes, const std::string& name, Model* out,
               std::string* why);
// Reads the file through the safe reader (a regular file of at most 64 MB). On failure `why`
// is "PATH: reason".
bool LoadModel(const std::string& fullPath, const std::string& name, Model* out, std::string* why);

using ModelRef = std::shared_ptr<const Model>;

// The world's loaded models, so every object that names a file shares one copy.
class ModelLibrary : public Subsystem {
  public:
    using Subsystem::Subsystem;
    // The model of an already resolved full path (cached, a broken file too, so it is
    // reported once); null with the reason when it cannot be read.
    ModelRef LoadResolved(const std::string& fullPath, const std::string& name, std::string* why);
    // Takes a model read elsewhere (the loading screen's worker) for that path, unless one is
    // already there.
    void Adopt(const std::string& fullPath, ModelRef model);

  private:
    struct Entry {
        ModelRef model;
        std::string why;
    };
    std::mutex lock_;
    std::map<std::string, Entry, std::less<>> cache_;
};

template <>
struct FieldTraits<ModelRef> {
    static const char* Kind() { return "a model {\"asset\": path}"; }
    static void Read(const nlohmann::json& j, ModelRef& f, FieldReader& r);
};

}  // namespace engine
