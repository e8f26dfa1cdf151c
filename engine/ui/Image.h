// A sprite on a canvas. A Filled image shows only part of its sprite: horizontally from the
// left (a health or ammunition bar) or radially around its centre (a gaze ring), by its fill
// amount, which always stays within 0..1.
#pragma once

#include "engine/ui/Graphic.h"
#include "engine/ui/Sprite.h"

namespace engine {

enum class ImageType { Simple, Filled };
enum class FillMethod { Horizontal, Vertical, Radial360 };

template <>
struct FieldTraits<ImageType> {
    static const char* Kind() { return "\"Simple\" or \"Filled\""; }
    static void Read(const nlohmann::json& j, ImageType& f, FieldReader& r);
};
template <>
struct FieldTraits<FillMethod> {
    static const char* Kind() { return "\"Horizontal\", \"Vertical\" or \"Radial360\""; }
    static void Read(const nlohmann::json& j, FillMethod& f, FieldReader& r);
};

class Image : public Graphic {
  public:
    Sprite sprite;
    ImageType imageType = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    bool fillClockwise = true;  // radial fills
    int fillOrigin = 0;         // radial: 0 bottom, 1 right, 2 top, 3 left; linear: 0 left/bottom

    static void Describe(Type<Image>& t);

    float fillAmount() const { return fillAmount_; }
    // Clamped to 0..1, so a negative health shows an empty bar; NaN reads as 0.
    void SetFillAmount(float amount);

    void Awake() override { SetFillAmount(fillAmount_); }  // the scene's value is clamped too

  private:
    float fillAmount_ = 1.f;
};

}  // namespace engine
