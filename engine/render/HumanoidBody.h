// A jointed body for the zombies and the boss: on waking it builds bone objects below its own
// object with the names the animation clips drive (Hips, Spine, Head, LeftArm, LeftForeArm,
// RightArm, RightForeArm, LeftLeg, LeftShin, RightLeg, RightShin). Each bone carries a box or
// capsule part, so the clips' bone rotations visibly walk, run, swing and fall; the renderer
// draws the whole body in two calls (clothing, skin) from one mesh whose parts follow their
// bones.
//
// The body stands on its object's origin, facing +Z, `height` tall. Bones that already exist
// (a template that spells them out) are kept.
#pragma once

#include <array>
#include <glm/mat4x4.hpp>
#include <memory>
#include <string>

#include "engine/core/Registry.h"
#include "engine/render/Material.h"

namespace engine {

struct Mesh;

class HumanoidBody : public Component {
  public:
    static constexpr int kBoneCount = 11;
    static const char* BoneName(int i);

    float height = 1.8f;
    MaterialRef skin;      // head and forearms
    MaterialRef clothing;  // torso, upper arms and legs

    static void Describe(Type<HumanoidBody>& t);

    // The bone object of that name below the body, or null before the body is built.
    Transform* Bone(std::string_view name) const;
    // Where the centre of a bone's part is now, in the world.
    glm::vec3 PartPosition(std::string_view bone) const;

    // For the renderer: the body mesh (sub-mesh 0 clothing, 1 skin, vertices in their bone's
    // frame) and each bone's world matrix, in BoneName order. False before the body is built
    // or when a bone has been destroyed.
    const std::shared_ptr<const Mesh>& mesh() const { return mesh_; }
    bool BoneMatrices(std::array<glm::mat4, kBoneCount>* out) const;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    // Builds the bones now if they are not there (Awake does it).
    void Build();

  private:
    bool built_ = false;
    std::array<ObjectRef, kBoneCount> bones_;
    std::shared_ptr<const Mesh> mesh_;
};

}  // namespace engine
