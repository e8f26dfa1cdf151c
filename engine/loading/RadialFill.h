// The loading screen's ring: every frame it copies its slider's value, as a fraction of the
// slider's range, into the fill amount of a radially filled image.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Registry.h"

namespace engine {

class Slider;
class Image;

class RadialFill : public Behaviour {
  public:
    ComponentRef<Slider> slider;
    ComponentRef<Image> image;

    static void Describe(Type<RadialFill>& t);
    void Update() override;
};

}  // namespace engine
