/*
 * Waits for a request flag, then swaps the image's material for a private copy with the chosen
 * depth comparison.
 */
#include "game/environment/CustomRenderQueue.h"

#include <memory>

#include "engine/core/World.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Image.h"

namespace game {

void CustomRenderQueue::Describe(engine::Type<CustomRenderQueue>& t) {
    t.field("comparison", &CustomRenderQueue::comparison);
    t.field("apply", &CustomRenderQueue::apply);
}

void CustomRenderQueue::Update() {
    if (!apply) return;
    // Cleared first, so one request makes one copy rather than a new one every frame.
    apply = false;
    Log("Updated material val");
    auto& image = RequireComponent<engine::Image>();
    // Editing a copy leaves other users of the same material unchanged; an image without a
    // material starts from the default UI one.
    auto copy = std::make_shared<engine::Material>(image.material ? *image.material
                                                                  : engine::DefaultUiMaterial());
    copy->SetInt(engine::kUiDepthTestProperty, comparison);
    image.material = std::move(copy);
}

}  // namespace game
