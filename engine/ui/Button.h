// A button: a click (a touch released on it, the gaze pointer's click) or a submit (the gaze
// dwelling on it) invokes its bound calls in order. A button that is not interactable
// swallows the press and does nothing.
#pragma once

#include <vector>

#include "engine/ui/Selectable.h"

namespace engine {

class Button : public Selectable, public PointerClickHandler, public SubmitHandler {
  public:
    std::vector<BoundCall> onClick;

    static void Describe(Type<Button>& t);

    // Invokes every bound call; a broken call is logged as a scene fault and the rest run.
    void Press();
    void OnPointerClick() override { Press(); }
    void OnSubmit() override { Press(); }
};

}  // namespace engine
