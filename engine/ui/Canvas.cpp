/*
 * Names a canvas's scene fields and keeps the world's EventSystem told of it: enabling adds it to
 * the list the ray casts walk, disabling takes it out.
 */
#include "engine/ui/Canvas.h"

#include "engine/ui/EventSystem.h"
#include "engine/ui/NamedEnum.h"

namespace engine {

void FieldTraits<RenderMode>::Read(const nlohmann::json& j, RenderMode& f, FieldReader& r) {
    ReadNamedEnum(j, f, r,
                  {{"ScreenSpaceOverlay", RenderMode::ScreenSpaceOverlay},
                   {"WorldSpace", RenderMode::WorldSpace}});
}

void Canvas::Describe(Type<Canvas>& t) {
    t.field("renderMode", &Canvas::renderMode);
    t.field("sortingOrder", &Canvas::sortingOrder);
}

Canvas& Canvas::rootCanvas() {
    Canvas* root = this;
    // The climb goes on to the top, so the last match is the outermost; a disabled canvas on the
    // way is passed over.
    for (Transform* t = transform().parent(); t; t = t->parent())
        for (auto& comp : t->gameObject().components())
            if (auto* c = dynamic_cast<Canvas*>(comp.get()); c && c->enabled()) root = c;
    return *root;
}

void Canvas::OnEnable() {
    world().Service<EventSystem>().AddCanvas(*this);
}

void Canvas::OnDisable() {
    if (auto* events = world().FindService<EventSystem>()) events->RemoveCanvas(*this);
}

}  // namespace engine
