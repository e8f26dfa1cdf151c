#include "game/player/PlayerHitEffect.h"

#include "engine/core/World.h"
#include "engine/ui/Image.h"

namespace game {

void PlayerHitEffect::Describe(engine::Type<PlayerHitEffect>& t) {
    t.field("intensity", &PlayerHitEffect::intensity);
}

// The hit flash is full white in every channel (the authored 255 on a 0..1 scale); only
// the transparency follows the clip.
void PlayerHitEffect::Update() {
    engine::Transform* parent = transform().parent();
    if (!parent) throw engine::SceneFault("\"" + gameObject().path() + "\" has no parent image");
    parent->gameObject().RequireComponent<engine::Image>().SetColor({1, 1, 1, intensity});
}

}  // namespace game
