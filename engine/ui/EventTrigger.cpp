#include "engine/ui/EventTrigger.h"

#include "engine/core/World.h"

namespace engine {

void InvokeAll(Component& owner, const char* list, const std::vector<BoundCall>& calls) {
    // A call may change the list or destroy its owner (a panel closing itself): keep a copy
    // of the list and stop once the owner is gone.
    std::vector<BoundCall> copy = calls;
    AnyComponentRef self(&owner);
    World& world = owner.world();
    for (const BoundCall& call : copy) {
        if (!self) return;
        world.Guard(owner, list, [&] { call.Invoke(); });
    }
}

void EventTrigger::Describe(Type<EventTrigger>& t) {
    t.field("pointerEnter", &EventTrigger::pointerEnter);
    t.field("pointerExit", &EventTrigger::pointerExit);
    t.field("pointerClick", &EventTrigger::pointerClick);
    t.field("submit", &EventTrigger::submit);
}

void EventTrigger::OnPointerEnter() {
    InvokeAll(*this, "pointerEnter", pointerEnter);
}
void EventTrigger::OnPointerExit() {
    InvokeAll(*this, "pointerExit", pointerExit);
}
void EventTrigger::OnPointerClick() {
    InvokeAll(*this, "pointerClick", pointerClick);
}
void EventTrigger::OnSubmit() {
    InvokeAll(*this, "submit", submit);
}

}  // namespace engine
