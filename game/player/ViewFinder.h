// Marks the head rig's view finder object. It does no work of its own.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Registry.h"

namespace game {

class ViewFinder : public engine::Behaviour {
  public:
    static void Describe(engine::Type<ViewFinder>&) {}
};

}  // namespace game
