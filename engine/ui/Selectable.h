// The base of the elements the player operates (buttons, sliders). A pointer over it
// highlights it, unless it is not interactable; the highlight tints its target graphic
// (its own object's graphic when none is set) with the colour of its state.
#pragma once

#include "engine/core/Registry.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/PointerHandler.h"

namespace engine {

enum class SelectionState { Normal, Highlighted, Disabled };

class Selectable : public Component, public PointerEnterHandler, public PointerExitHandler {
  public:
    ComponentRef<Graphic> targetGraphic;
    Color normalColor{1, 1, 1, 1};
    Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

    static void Describe(Type<Selectable>& t);

    bool interactable() const { return interactable_; }
    void SetInteractable(bool on);
    bool highlighted() const { return highlighted_; }
    SelectionState state() const;

    void OnPointerEnter() override;
    void OnPointerExit() override;
    void Awake() override { ApplyTint(); }
    void OnDisable() override;

  protected:
    void ApplyTint();

  private:
    bool interactable_ = true;
    bool highlighted_ = false;
};

}  // namespace engine
