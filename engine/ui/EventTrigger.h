// Bound calls for pointer events on any object: the scene wires a gaze button's enter and
// exit to its handlers this way. Each entry is a list of calls, invoked in order.
#pragma once

#include <vector>

#include "engine/core/Registry.h"
#include "engine/ui/PointerHandler.h"

namespace engine {

class EventTrigger : public Component, public PointerHandler, public SubmitHandler {
  public:
    std::vector<BoundCall> pointerEnter;
    std::vector<BoundCall> pointerExit;
    std::vector<BoundCall> pointerClick;
    std::vector<BoundCall> submit;

    static void Describe(Type<EventTrigger>& t);

    void OnPointerEnter() override;
    void OnPointerExit() override;
    void OnPointerClick() override;
    void OnSubmit() override;
};

// Invokes each call, guarded: a missing target or method becomes one scene-fault line
// "<owner path>: <Type>.<list>: ..." and the next call still runs.
void InvokeAll(Component& owner, const char* list, const std::vector<BoundCall>& calls);

}  // namespace engine
