// The menu's cross-promotion button: it shows one of the maker's five titles (the title on
// the label of `Text`, its picture on the button's own image) and opens that title's store
// page when pressed. The first pick always shows `promotedPromo` (Gravemarch); later picks are
// random but never show `thisPromo` (entry 0, which a draw of it passes on to entry 1).
#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Registry.h"
#include "engine/ui/Sprite.h"

namespace game {

class PromotionButton : public engine::Behaviour {
  public:
    static void Describe(engine::Type<PromotionButton>& t);
    PromotionButton();

    engine::Sprite Meadowlark, Gearwhistle, Fernhollow, Dustrunner, Gravemarch;
    int activePromo = 4;
    engine::ObjectRef Text;
    bool firstPass = true;
    // The store page of each entry, by index (the configured defaults unless the scene says).
    std::vector<std::string> storePageLinks;

    void Start() override;
    void changeActivePromo();
    void Redirect();

  private:
    const engine::Sprite& Picture(int index) const;

    int promotedPromo = 4;
    int thisPromo = 0;
    int promoCount = 5;
};

}  // namespace game
