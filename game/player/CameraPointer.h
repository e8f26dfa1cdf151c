// Marks the gaze pointer object "CameraPointer", which sits ahead of the head camera along
// the gaze; the gaze walk turns the body toward it. It does no work of its own.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Registry.h"

namespace game {

class CameraPointer : public engine::Behaviour {
  public:
    static void Describe(engine::Type<CameraPointer>&) {}
};

}  // namespace game
