// A value between minValue and maxValue that the player sets: the gaze steps its normalized
// value, the touch drags it. The value always stays within the range (and on whole numbers
// when wholeNumbers is set); a change invokes onValueChanged and moves the fill and handle
// rectangles, which the renderer draws.
#pragma once

#include <vector>

#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"

namespace engine {

class Slider : public Selectable {
  public:
    float minValue = 0.f;
    float maxValue = 1.f;
    bool wholeNumbers = false;
    std::vector<BoundCall> onValueChanged;   // each call with its own bound argument
    ComponentRef<RectTransform> fillRect;    // stretched from the left to the value
    ComponentRef<RectTransform> handleRect;  // placed at the value

    static void Describe(Type<Slider>& t);

    // The value, clamped to the current range (and rounded for whole numbers).
    float value() const { return Constrain(value_); }
    void SetValue(float v);
    // 0 at minValue, 1 at maxValue; 0 when the range is empty.
    float normalizedValue() const;
    void SetNormalizedValue(float n);

    void Awake() override;

  private:
    float Constrain(float v) const;
    void UpdateVisuals();
    float value_ = 0.f;
};

}  // namespace engine
