/*
 * Holds a raw value and constrains it both when stored and when read, so a range changed later
 * still applies. Setters funnel through SetValue, which stores, moves the fill and handle, then
 * invokes the calls, so listeners find the rectangles up to date.
 */
#include "engine/ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/World.h"
#include "engine/ui/EventTrigger.h"

namespace engine {

void Slider::Describe(Type<Slider>& t) {
    t.inherit<Selectable>();
    t.field("minValue", &Slider::minValue);
    t.field("maxValue", &Slider::maxValue);
    t.field("wholeNumbers", &Slider::wholeNumbers);
    t.field("value", &Slider::value_);
    t.field("onValueChanged", &Slider::onValueChanged);
    t.field("fillRect", &Slider::fillRect);
    t.field("handleRect", &Slider::handleRect);
    t.method("SetValue", &Slider::SetValue);
    t.method("SetNormalizedValue", &Slider::SetNormalizedValue);
}

void Slider::Awake() {
    Selectable::Awake();
    // Brings a loaded value into range without invoking onValueChanged.
    value_ = Constrain(value_);
    UpdateVisuals();
}

float Slider::Constrain(float v) const {
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    // NaN would pass through std::clamp, since its comparisons are all false.
    if (std::isnan(v)) v = lo;
    v = std::clamp(v, lo, hi);
    return wholeNumbers ? std::round(v) : v;
}

void Slider::SetValue(float v) {
    float next = Constrain(v);
    // Compares with the constrained value: setting 5 on a slider already at its maximum of 1
    // invokes nothing.
    if (next == value()) {
        value_ = next;
        return;
    }
    value_ = next;
    UpdateVisuals();
    if (attached()) InvokeAll(*this, "onValueChanged", onValueChanged);
}

float Slider::normalizedValue() const {
    if (minValue == maxValue) return 0.f;
    return std::clamp((value() - minValue) / (maxValue - minValue), 0.f, 1.f);
}

void Slider::SetNormalizedValue(float n) {
    if (std::isnan(n)) n = 0.f;
    n = std::clamp(n, 0.f, 1.f);
    // With a range of 10 to 20, 0.25 gives 12.5, which wholeNumbers rounds to 13.
    SetValue(minValue + (maxValue - minValue) * n);
}

void Slider::UpdateVisuals() {
    float n = normalizedValue();
    if (RectTransform* fill = fillRect.get()) {
        fill->anchorMin.x = 0.f;
        fill->anchorMax.x = n;
    }
    if (RectTransform* handle = handleRect.get()) handle->anchorMin.x = handle->anchorMax.x = n;
}

}  // namespace engine
