// The menu's button to the maker's developer page in the store.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Registry.h"

namespace game {

class OtherGames : public engine::Behaviour {
  public:
    static void Describe(engine::Type<OtherGames>& t);
    OtherGames();

    std::string developerPage;  // the configured page unless the scene says otherwise

    void Redirect();
};

}  // namespace game
