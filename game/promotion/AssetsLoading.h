// The menu's more-games download: each time the menu starts it fetches the "moregames" bundle
// (from the cache when this URL and version are there, else from the network), loads the
// template "moregames" from it and clones it, which brings the panel. When anything fails the
// error is logged, then "Bundle failed load", and the menu goes on without a panel.
#pragma once

#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Registry.h"
#include "engine/core/Sequence.h"

namespace engine {
class Bundle;
}

namespace game {

class AssetsLoading : public engine::Behaviour {
  public:
    static void Describe(engine::Type<AssetsLoading>& t);
    AssetsLoading();

    bool mClearCache = false;
    engine::TemplateRef MoreGames;  // the template loaded from the bundle, not its clone
    // The configured bundle URL; the scene may name another, and --bundle-url wins over both.
    std::string mUri;

    void Awake() override;
    void Start() override;

    const std::shared_ptr<const engine::Bundle>& bundle() const { return mBundle; }

  private:
    engine::Sequence Download();
    engine::Sequence GetBundle();

    std::shared_ptr<const engine::Bundle> mBundle;
};

}  // namespace game
