/*
 * Binds each user interface component class to the name that scene files use for it. The base
 * classes Graphic and Selectable are registered beside the classes built on them. A new component
 * needs its own line here to be registered with the rest.
 */
#include "engine/ui/UiTypes.h"

#include "engine/core/Registry.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"

namespace engine {

void RegisterUiTypes(TypeRegistry& types) {
    types.Add<Canvas>("Canvas");
    types.Add<RectTransform>("RectTransform");
    types.Add<Graphic>("Graphic");
    types.Add<Image>("Image");
    types.Add<RawImage>("RawImage");
    types.Add<Text>("Text");
    types.Add<Selectable>("Selectable");
    types.Add<Button>("Button");
    types.Add<Slider>("Slider");
    types.Add<EventTrigger>("EventTrigger");
}

}  // namespace engine
