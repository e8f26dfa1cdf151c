// The gaze reticle that presses user-interface elements: every frame it finds the element at
// the centre of the eye's view, highlights it, grows the fill indicator while the gaze rests
// on it, and once the dwell time has passed presses it once (a submit for buttons, a step of
// the value for sliders). It sits on the reticle object, whose children "IndicatorFill" and
// "Center" carry the fill ring and the centre dot.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Ref.h"
#include "engine/core/Registry.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"

namespace game {

// An easing curve over 0..1: keys of [time, value], linear between them and flat beyond the
// ends. A curve without keys is the identity, so an unset curve eases nothing.
struct GazeCurve {
    std::vector<glm::vec2> keys;  // sorted by time
    float Evaluate(float t) const;
};

class EyeRaycaster : public engine::Behaviour {
  public:
    static void Describe(engine::Type<EyeRaycaster>& t);

    float loadingTime = 0;      // dwell seconds before a press
    float sliderIncrement = 0;  // step of a slider's normalized value per press
    engine::Color activeColor;
    GazeCurve curve;
    double endFocusTime = 0;  // game time at which the current target counts as pressed
    float progress = 0;
    engine::ComponentRef<engine::RectTransform> indicatorFillRT;
    engine::ComponentRef<engine::RawImage> indicatorFillRawImage;
    engine::ComponentRef<engine::RawImage> centerRawImage;
    engine::ObjectRef lastActivatedTarget;  // not pressed again until cleared or replaced
    engine::ObjectRef target;

    void Start() override;
    void Update() override;

  private:
    void Idle(double now);
    void Dwell(double now);
    void Press(double now);
    void FadeOut(engine::GameObject* first, double now);
    void ExitTarget();
};

}  // namespace game

template <>
struct engine::FieldTraits<game::GazeCurve> {
    static const char* Kind() { return "a curve [[time, value], ...]"; }
    static void Read(const nlohmann::json& j, game::GazeCurve& f, FieldReader& r);
};
