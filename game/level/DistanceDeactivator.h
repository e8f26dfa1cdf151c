// A distance switch: keeps one scene object active only while the level's active player is
// nearer than `activeDistance`. It sits on another object than the one it switches, since an
// inactive object gets no calls and could never switch itself back on.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Registry.h"

namespace game {

class DistanceDeactivator : public engine::Behaviour {
  public:
    static void Describe(engine::Type<DistanceDeactivator>& t);

    float distance = 1000;  // to the active player, as measured after the last frame update
    engine::ObjectRef ObjectToDeactivate;
    float activeDistance = 0;

    void LateUpdate() override;
};

}  // namespace game
