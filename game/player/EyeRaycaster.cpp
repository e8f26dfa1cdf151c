/*
 * Each frame a ray through the middle of the eye texture picks the front hit, and Update sends the
 * frame to one of three paths: Idle without a hit, Dwell while the same unpressed target stays
 * under the gaze, FadeOut otherwise. They share target, lastActivatedTarget and endFocusTime:
 * FadeOut adopts a new target and sets its deadline, Dwell measures progress against that deadline
 * and calls Press when it passes. Press records the target as activated, which moves later frames
 * to FadeOut. The curve eases both the growing and the fading.
 */
#include "game/player/EyeRaycaster.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/SceneFault.h"
#include "engine/core/World.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Slider.h"
#include "engine/xr/XR.h"

namespace game {

using engine::Color;

namespace {

constexpr Color kClear{0, 0, 0, 0};
constexpr Color kBlack{0, 0, 0, 1};
constexpr Color kWhite{1, 1, 1, 1};
constexpr Color kGrey{0.5f, 0.5f, 0.5f, 1};

Color Blend(Color a, Color b, float t) {
    // Curve keys may hold values outside 0..1, so the clamp keeps colours between the two ends;
    // the indicator's scale in Dwell takes the curve value unclamped.
    t = std::clamp(t, 0.f, 1.f);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}

}  // namespace

// Relies on keys being in ascending time order: the first key at or after t closes the segment.
// With keys (0, 0), (0.5, 0.8) and (1, 1), t = 0.25 falls in the first segment and gives 0.8 *
// 0.25 / 0.5 = 0.4.
float GazeCurve::Evaluate(float t) const {
    if (keys.empty()) return t;
    if (t <= keys.front().x) return keys.front().y;
    for (size_t i = 1; i < keys.size(); ++i) {
        if (t <= keys[i].x) {
            glm::vec2 a = keys[i - 1], b = keys[i];
            float span = b.x - a.x;
            return span > 0 ? a.y + (b.y - a.y) * (t - a.x) / span : b.y;
        }
    }
    return keys.back().y;
}

void EyeRaycaster::Describe(engine::Type<EyeRaycaster>& t) {
    t.field("loadingTime", &EyeRaycaster::loadingTime);
    t.field("sliderIncrement", &EyeRaycaster::sliderIncrement);
    t.field("activeColor", &EyeRaycaster::activeColor);
    t.field("curve", &EyeRaycaster::curve);
    t.field("endFocusTime", &EyeRaycaster::endFocusTime);
    t.field("progress", &EyeRaycaster::progress);
    t.field("indicatorFillRT", &EyeRaycaster::indicatorFillRT);
    t.field("indicatorFillRawImage", &EyeRaycaster::indicatorFillRawImage);
    t.field("centerRawImage", &EyeRaycaster::centerRawImage);
    t.field("lastActivatedTarget", &EyeRaycaster::lastActivatedTarget);
    t.field("target", &EyeRaycaster::target);
}

void EyeRaycaster::Start() {
    engine::GameObject& fill = transform().Require("IndicatorFill").gameObject();
    indicatorFillRT = &fill.RequireComponent<engine::RectTransform>();
    indicatorFillRawImage = &fill.RequireComponent<engine::RawImage>();
    centerRawImage =
        &transform().Require("Center").gameObject().RequireComponent<engine::RawImage>();
    endFocusTime = world().time().time + loadingTime;
}

void EyeRaycaster::Update() {
    auto& xr = world().Service<engine::XR>();
    // The centre of one eye's image, each half rounded toward zero.
    glm::vec2 centre(float(xr.eyeTextureWidth() / 2), float(xr.eyeTextureHeight() / 2));
    std::span<const engine::RaycastResult> hits =
        world().Service<engine::EventSystem>().RaycastAll(centre);
    double now = world().time().time;
    if (hits.empty()) {
        Idle(now);
        return;
    }
    engine::GameObject* first = hits.front().gameObject;
    // The first frame on a new element fails this test and goes to FadeOut, which adopts it, so
    // the dwell begins a frame later. An element just pressed fails it too, which prevents a
    // second press while the gaze stays.
    if (target && target.get() == first && target != lastActivatedTarget)
        Dwell(now);
    else
        FadeOut(first, now);
}

void EyeRaycaster::ExitTarget() {
    if (!target) return;
    if (auto* selectable = target->GetComponent<engine::Selectable>()) selectable->OnPointerExit();
}

// Nothing under the gaze: the indicator hides at once and the centre greys.
void EyeRaycaster::Idle(double now) {
    // Forgetting the pressed element lets the same one be pressed again when the gaze returns.
    // ExitTarget needs the old target, so it runs before target is cleared.
    lastActivatedTarget = nullptr;
    ExitTarget();
    target = nullptr;
    indicatorFillRT->gameObject().transform().SetLocalScale(glm::vec3(0.f));
    centerRawImage->SetColor(kGrey);
    endFocusTime = now + loadingTime;
}

void EyeRaycaster::Dwell(double now) {
    // The share of the dwell still to go. With loadingTime 2 and endFocusTime 10, at 9.5 it is
    // 0.25 and progress is 0.75. A loadingTime of 0 skips the division and counts as complete.
    float left = loadingTime > 0 ? float((endFocusTime - now) / loadingTime) : 0.f;
    progress = 1.f - std::clamp(left, 0.f, 1.f);
    float c = curve.Evaluate(progress);
    indicatorFillRT->gameObject().transform().SetLocalScale(glm::vec3(c));
    indicatorFillRawImage->SetColor(Blend(kClear, activeColor, c));
    centerRawImage->SetColor(Blend(kBlack, kWhite, c));
    if (auto* selectable = target->GetComponent<engine::Selectable>()) selectable->OnPointerEnter();
    if (now >= endFocusTime) Press(now);
}

void EyeRaycaster::Press(double now) {
    engine::GameObject& element = *target;
    // Set before either kind of press, so a submit happens once per gaze; the slider branch below
    // clears it again to allow repeated steps.
    lastActivatedTarget = target;
    if (engine::EventSystem::FindSubmitHandler(element)) {
        world().Service<engine::EventSystem>().ExecuteSubmit(element);
        return;
    }
    engine::Slider* slider = element.GetComponentInParent<engine::Slider>();
    if (!slider) return;  // pressed without effect; inert until the gaze leaves
    // A slider dwells again after every step: it climbs, reaches the top, then wraps to 0.
    lastActivatedTarget = nullptr;
    endFocusTime = now + loadingTime;
    float v = slider->normalizedValue();
    // With a step of 0.25, a value of 0.5 goes to 0.75; 0.75 is no longer below 0.75, so it goes
    // to exactly 1, and the next press returns it to 0. Landing on exactly 1 is what makes the
    // equality test work.
    if (v < 1.f - sliderIncrement)
        slider->SetNormalizedValue(v + sliderIncrement);
    else if (v == 1.f)
        slider->SetNormalizedValue(0.f);
    else
        slider->SetNormalizedValue(1.f);
}

// Another element than the one dwelt on, or the one pressed last: a new target starts its
// dwell next frame, and the filled indicator of a pressed one fades out.
void EyeRaycaster::FadeOut(engine::GameObject* first, double now) {
    // Must precede the change of target, so that the element being left gets the exit call. For a
    // pressed element still under the gaze it repeats every frame.
    ExitTarget();
    if (target.get() != first) {
        target = first;
        endFocusTime = now + loadingTime;
    }
    // Runs twice as fast as the dwell: with loadingTime 2, the fade is half done 0.5 s after
    // endFocusTime and complete after 1 s. For a target adopted this frame the deadline lies
    // ahead, so the value is negative and clamps to 0.
    float grown = loadingTime > 0 ? float(2 * (now - endFocusTime) / loadingTime) : 1.f;
    progress = std::clamp(grown, 0.f, 1.f);
    float c = curve.Evaluate(progress);
    indicatorFillRawImage->SetColor(Blend(kWhite, kClear, c));
    centerRawImage->SetColor(Blend(activeColor, kGrey, c));
}

}  // namespace game

void engine::FieldTraits<game::GazeCurve>::Read(const nlohmann::json& j, game::GazeCurve& f,
                                                FieldReader& r) {
    // Returns before the clear, so a value of the wrong kind leaves the former keys in place. An
    // empty array is accepted and gives the identity curve.
    if (!j.is_array()) {
        r.Fault("expected a curve [[time, value], ...], found " + JsonKindName(j));
        return;
    }
    f.keys.clear();
    for (const auto& key : j) {
        if (!key.is_array() || key.size() != 2 || !key[0].is_number() || !key[1].is_number()) {
            r.Fault("a curve key is [time, value]");
            return;
        }
        f.keys.push_back({key[0].get<float>(), key[1].get<float>()});
    }
    // Evaluate scans for the first key not before t, so keys written in any order must be sorted
    // here.
    std::sort(f.keys.begin(), f.keys.end(), [](glm::vec2 a, glm::vec2 b) { return a.x < b.x; });
}
