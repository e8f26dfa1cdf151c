/*
 * Registers the fields a scene can set on graphics and images, and keeps an image's fill amount
 * within 0..1.
 */
#include "engine/ui/Image.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/NamedEnum.h"

namespace engine {

void FieldTraits<ImageType>::Read(const nlohmann::json& j, ImageType& f, FieldReader& r) {
    ReadNamedEnum(j, f, r, {{"Simple", ImageType::Simple}, {"Filled", ImageType::Filled}});
}

void FieldTraits<FillMethod>::Read(const nlohmann::json& j, FillMethod& f, FieldReader& r) {
    // A number is checked against this list's length, then cast, so each enumerator needs an
    // entry: 2 gives Radial360, 3 is a fault.
    ReadNamedEnum(j, f, r,
                  {{"Horizontal", FillMethod::Horizontal},
                   {"Vertical", FillMethod::Vertical},
                   {"Radial360", FillMethod::Radial360}});
}

void Graphic::Describe(Type<Graphic>& t) {
    t.field("color", &Graphic::color);
    t.field("raycastTarget", &Graphic::raycastTarget);
}

void Image::Describe(Type<Image>& t) {
    t.inherit<Graphic>();
    t.field("sprite", &Image::sprite);
    t.field("imageType", &Image::imageType);
    t.field("fillMethod", &Image::fillMethod);
    // Bound to the member itself, past the clamp; Awake then runs the value through SetFillAmount.
    t.field("fillAmount", &Image::fillAmount_);
    t.field("fillClockwise", &Image::fillClockwise);
    t.field("fillOrigin", &Image::fillOrigin);
    t.method("SetFillAmount", &Image::SetFillAmount);
}

void Image::SetFillAmount(float amount) {
    // NaN is tested first because std::clamp would hand it back unchanged; 1.5 becomes 1.
    fillAmount_ = std::isnan(amount) ? 0.f : std::clamp(amount, 0.f, 1.f);
}

}  // namespace engine
