/*
 * Copies the slider's normalized value into the image's fill amount on each Update, keeping no
 * state between calls.
 */
#include "engine/loading/RadialFill.h"

#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"

namespace engine {

void RadialFill::Describe(Type<RadialFill>& t) {
    t.field("slider", &RadialFill::slider);
    t.field("image", &RadialFill::image);
}

void RadialFill::Update() {
    image->SetFillAmount(slider->normalizedValue());
}

}  // namespace engine
