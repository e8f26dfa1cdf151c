/*
 * Keeps two flags, interactable and highlighted, and derives the state from them when asked. Each
 * handler that changes a flag calls ApplyTint afterwards, which writes the state's colour into the
 * graphic's tint.
 */
#include "engine/ui/Selectable.h"

#include "engine/core/World.h"

namespace engine {

void Selectable::Describe(Type<Selectable>& t) {
    t.field("interactable", &Selectable::interactable_);
    t.field("targetGraphic", &Selectable::targetGraphic);
    t.field("normalColor", &Selectable::normalColor);
    t.field("highlightedColor", &Selectable::highlightedColor);
    t.field("disabledColor", &Selectable::disabledColor);
    t.method("SetInteractable", &Selectable::SetInteractable);
}

void Selectable::SetInteractable(bool on) {
    interactable_ = on;
    ApplyTint();
}

SelectionState Selectable::state() const {
    // Disabled wins, but the highlight is still tracked underneath, so an element made
    // interactable under a resting pointer shows highlighted at once.
    if (!interactable_) return SelectionState::Disabled;
    return highlighted_ ? SelectionState::Highlighted : SelectionState::Normal;
}

void Selectable::OnPointerEnter() {
    highlighted_ = true;
    ApplyTint();
}

void Selectable::OnPointerExit() {
    highlighted_ = false;
    ApplyTint();
}

void Selectable::OnDisable() {
    // Cleared here so the element does not come back highlighted when it is enabled again.
    highlighted_ = false;
    ApplyTint();
}

void Selectable::ApplyTint() {
    Graphic* g = targetGraphic ? targetGraphic.get() : GetComponent<Graphic>();
    if (!g) return;
    switch (state()) {
        case SelectionState::Normal:
            g->tint = normalColor;
            break;
        case SelectionState::Highlighted:
            g->tint = highlightedColor;
            break;
        case SelectionState::Disabled:
            g->tint = disabledColor;
            break;
    }
}

}  // namespace engine
