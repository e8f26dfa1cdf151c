// A short burst of random turns of the head camera that dies down frame by frame. Every
// zombie carries its own instance and asks for a shake by setting `Shaking` (after setting
// `SetDensity` and `SetDecay` where it wants other strengths); a request made while a shake
// runs starts the next shake as soon as the running one ends.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Registry.h"

namespace game {

class CameraShake : public engine::Behaviour {
  public:
    static void Describe(engine::Type<CameraShake>& t);

    bool Shaking = false;      // request for a shake
    float ShakeDecay = 0;      // taken off ShakeIntensity per frame of the running shake
    float SetDecay = 0;        // the decay the next shake starts with
    float ShakeIntensity = 0;  // a shake runs while this is above 0
    float SetDensity = 0;      // the strength the next shake starts with
    engine::ObjectRef Cam;     // the camera to shake: "Main Camera"

    void Start() override;
    void LateUpdate() override;

    void DoShake();
};

}  // namespace game
