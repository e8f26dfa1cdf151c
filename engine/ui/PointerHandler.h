// What an object does when a pointer (the touch, or the gaze in the headset) enters it,
// leaves it or clicks it, and when it is submitted (pressed by the gaze's dwell). Components
// implement the ones they care about; a game behaviour that reacts to the gaze derives from
// PointerHandler:
//
//   class GazeLamp : public engine::Behaviour, public engine::PointerHandler {
//   public:
//       void OnPointerEnter() override { lit = true; }
//       void OnPointerExit() override { lit = false; }
//   };
//
// Enter and exit go to the object under the pointer and to each of its ancestors; a click or
// a submit goes to the nearest object, from the element up, that has an enabled handler.
#pragma once

namespace engine {

class PointerEnterHandler {
  public:
    virtual ~PointerEnterHandler() = default;
    virtual void OnPointerEnter() = 0;
};

class PointerExitHandler {
  public:
    virtual ~PointerExitHandler() = default;
    virtual void OnPointerExit() = 0;
};

class PointerClickHandler {
  public:
    virtual ~PointerClickHandler() = default;
    virtual void OnPointerClick() = 0;
};

class SubmitHandler {
  public:
    virtual ~SubmitHandler() = default;
    virtual void OnSubmit() = 0;
};

// All three pointer events, each doing nothing unless overridden.
class PointerHandler : public PointerEnterHandler,
                       public PointerExitHandler,
                       public PointerClickHandler {
  public:
    void OnPointerEnter() override {}
    void OnPointerExit() override {}
    void OnPointerClick() override {}
};

}  // namespace engine
