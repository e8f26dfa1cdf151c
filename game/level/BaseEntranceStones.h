// A second way to make a set of entrance stones harmless: three seconds after the scene asks
// (a bound call of removeBigHurtTagFromStones), every stone loses its "BigHurt" tag.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Registry.h"
#include "engine/core/Sequence.h"

namespace game {

class BaseEntranceStones : public engine::Behaviour {
  public:
    static void Describe(engine::Type<BaseEntranceStones>& t);

    static constexpr double kUntagSeconds = 3;

    std::vector<engine::ObjectRef> stones;

    void removeBigHurtTagFromStones();
    engine::Sequence removeBigHurtTag();
};

}  // namespace game
