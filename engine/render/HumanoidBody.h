// A jointed body for the zombies and the boss: on waking it builds bone objects below its own
// object with the names the animation clips drive (Hips, Spine, Head, LeftArm, LeftForeArm,
// RightArm, RightForeArm, LeftLeg, LeftShin, RightLeg, RightShin), each with a box or capsule
// part, so the clips' bone rotations visibly walk, run, swing and fall.
//
// The body stands on its object's origin, facing +Z, `height` tall. Bones that already exist
// (a template that spells them out) are kept and only get their parts.
#pragma once

#include <string>

#include "engine/core/Registry.h"
#include "engine/render/Material.h"

namespace engine {

class HumanoidBody : public Component {
  public:
    float height = 1.8f;
    MaterialRef skin;      // head and hands
    MaterialRef clothing;  // torso, arms and legs

    static void Describe(Type<HumanoidBody>& t);

    // The bone object of that name, or null before the body is built.
    Transform* Bone(std::string_view name) const;

    void Awake() override;
    // Builds the bones now if they are not there (Awake does it).
    void Build();

  private:
    bool built_ = false;
};

}  // namespace engine
