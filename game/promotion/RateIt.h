// The menu's rating button: it opens the store page of the first promoted title, where the
// player rates.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Registry.h"

namespace game {

class RateIt : public engine::Behaviour {
  public:
    static void Describe(engine::Type<RateIt>& t);
    RateIt();

    std::string rateLink;  // entry 0's configured store page unless the scene says otherwise

    void Redirect();
};

}  // namespace game
