// The downloaded more-games panel. When cloned into the menu it hangs itself under
// "CanvasMainMenu" at (0, 0, 20) and covers the screen; its open and close buttons show and
// hide the list of titles, and each entry of the list passes its store key to redirect().
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Registry.h"

namespace game {

class MoreGames : public engine::Behaviour {
  public:
    static void Describe(engine::Type<MoreGames>& t);
    MoreGames();

    engine::ObjectRef MoreGamesList;
    engine::ObjectRef MoreGamesOpenButton;
    engine::ObjectRef MoreGamesCloseButton;  // held for the panel
    // The configured links (defaults unless the panel says otherwise).
    std::string storeLinkPrefix;
    std::string dustrunnerLink;

    void Start() override;
    void openMoreGamesList();
    void closeMoreGamesList();
    void redirect(std::string redirectPromo);
};

}  // namespace game
