// Shows a model file on its object: on waking it builds the file's node tree below the object,
// one child per node with the node's name and local transform. A node whose name is already
// a child at that place (a template that spells out Hips and Spine with their colliders) is
// that child: it keeps its id, components and references, takes the node's transform (so the
// skin fits its joints), and the file's nodes below it are built below it. A root node named
// as the object itself (a rifle model on the "Rifle") is the object, which keeps its place.
//
// A rigid mesh goes on its node's object as a MeshFilter and MeshRenderer with the model's
// materials, so alike props are drawn as instances of one call. An object the template gives
// a MeshFilter keeps its own shape; one it gives only a MeshRenderer (so a behaviour can
// reference its material) draws the model's mesh, with the model's materials unless the
// renderer names its own. A skinned mesh is drawn by
// the renderer from this component in one call a material, its vertices placed by a palette
// of the joint objects' current matrices: the Animation component moves those objects by
// name, and the skin follows.
//
//   {"type": "ModelRenderer", "model": {"asset": "models/zombie.glb"}, "castShadows": true}
#pragma once

#include <array>
#include <glm/mat4x4.hpp>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/Registry.h"
#include "engine/render/Model.h"

namespace engine {

class ModelRenderer : public Component {
  public:
    ModelRef model;
    bool castShadows = true;

    static void Describe(Type<ModelRenderer>& t);

    // A skinned mesh of the model on this object: its joints are objects below it.
    struct Skinned {
        const ModelMesh* mesh = nullptr;
        const ModelSkin* skin = nullptr;
        std::vector<ObjectRef> joints;  // in palette order
        ObjectRef node;                 // the object of the mesh's own node
    };
    const std::vector<Skinned>& skinned() const { return skinned_; }
    // The palette of skinned mesh `index` now: each joint's world matrix times its inverse
    // bind matrix. False when a joint has been destroyed.
    bool Palette(size_t index, std::array<glm::mat4, kMaxSkinJoints>* out) const;

    // The object built for (or merged with) a node of that name; null when none.
    Transform* Node(std::string_view name) const;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    // Builds the nodes now if they are not built yet (Awake does it).
    void Build();

  private:
    void Register();
    bool built_ = false;
    std::vector<ObjectRef> nodes_;  // by node index
    std::vector<Skinned> skinned_;
    bool registered_ = false;
};

}  // namespace engine
