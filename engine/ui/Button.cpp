/*
 * Registers onClick as a field and Press as a named method, and drops presses while the button is
 * disabled or not interactable.
 */
#include "engine/ui/Button.h"

#include "engine/core/World.h"
#include "engine/ui/EventTrigger.h"

namespace engine {

void Button::Describe(Type<Button>& t) {
    t.inherit<Selectable>();
    t.field("onClick", &Button::onClick);
    t.method("Press", &Button::Press);
}

void Button::Press() {
    if (!isActiveAndEnabled() || !interactable()) return;
    InvokeAll(*this, "onClick", onClick);
}

}  // namespace engine
