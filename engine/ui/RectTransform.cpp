/*
 * Resolves element rectangles on demand and caches nothing, so each query walks up the parents
 * again and sees the current fields. Screen queries work from the root down, carrying a rectangle
 * and an accumulated scale to the element asked for. Local queries carry only a size and leave
 * scale out. Both take objects without a RectTransform, which get default values.
 */
#include "engine/ui/RectTransform.h"

#include <algorithm>

#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Screen.h"

namespace engine {

namespace {

struct Layout {
    Rect rect;
    glm::vec2 scale{1.f};  // accumulated scale, applied to the children's offsets and sizes
};

// The element's rectangle values; an element without a RectTransform has the defaults.
struct RectValues {
    glm::vec2 anchorMin{0.5f}, anchorMax{0.5f}, pivot{0.5f}, anchoredPosition{0.f};
    glm::vec2 sizeDelta{100.f};
};

RectValues RectOf(const GameObject& o) {
    const RectTransform* rt = o.GetComponent<RectTransform>();
    if (!rt) return {};
    return {rt->anchorMin, rt->anchorMax, rt->pivot, rt->anchoredPosition, rt->sizeDelta};
}

// Ancestors without a RectTransform are skipped, so their local scale never enters the layout.
const GameObject* ParentElement(const GameObject& o) {
    for (const Transform* t = o.transform().parent(); t; t = t->parent())
        if (t->gameObject().GetComponent<RectTransform>()) return &t->gameObject();
    return nullptr;
}

bool IsScreenRoot(const GameObject& o) {
    Canvas* c = o.GetComponent<Canvas>();
    return c && c->enabled() && c->isRootCanvas() &&
           c->renderMode == RenderMode::ScreenSpaceOverlay;
}

Rect ScaledAbout(Rect r, glm::vec2 pivot, glm::vec2 s) {
    // A negative scale swaps the two corners, so they are put back in order; Rect::Contains needs
    // min below max.
    glm::vec2 a = pivot + (r.min - pivot) * s, b = pivot + (r.max - pivot) * s;
    return {glm::min(a, b), glm::max(a, b)};
}

Layout ScreenLayout(const GameObject& o) {
    // Ends the recursion: a root overlay canvas is the whole screen at scale 1, whatever its own
    // anchors, size and local scale say.
    if (IsScreenRoot(o)) {
        const auto* screen = o.world().FindService<Screen>();
        glm::vec2 size = screen ? screen->size() : glm::vec2(1280, 720);
        return {{{0, 0}, size}, {1, 1}};
    }
    const GameObject* parentObject = ParentElement(o);
    Layout parent;
    if (parentObject) {
        parent = ScreenLayout(*parentObject);
    } else {
        const auto* screen = o.world().FindService<Screen>();
        parent.rect = {{0, 0}, screen ? screen->size() : glm::vec2(1280, 720)};
    }
    const RectValues rt = RectOf(o);
    glm::vec2 ps = parent.rect.size();
    glm::vec2 aMin = parent.rect.min + ps * rt.anchorMin;
    glm::vec2 aMax = parent.rect.min + ps * rt.anchorMax;
    // The parent's rectangle is already scaled, so only sizeDelta and anchoredPosition take
    // parent.scale. Across a parent from 0 to 1280 at scale 1, anchors 0.25 and 0.75 with
    // sizeDelta 100 give 640 + 100 = 740.
    glm::vec2 size = (aMax - aMin) + rt.sizeDelta * parent.scale;
    // Continuing with pivot 0.5 and anchoredPosition 10: the pivot is at 320 + 320 + 10 = 650 and
    // the rectangle runs from 280 to 1020. An own scale of 2 widens it to -90 to 1390.
    glm::vec2 pivotAt = aMin + (aMax - aMin) * rt.pivot + rt.anchoredPosition * parent.scale;
    Rect r{pivotAt - size * rt.pivot, pivotAt - size * rt.pivot + size};
    glm::vec2 own(o.transform().localScale());
    return {ScaledAbout(r, pivotAt, own), parent.scale * own};
}

// The size in the element's local units: the anchors stretch against the parent element.
glm::vec2 LocalSize(const GameObject& o) {
    const RectValues rt = RectOf(o);
    glm::vec2 stretch = rt.anchorMax - rt.anchorMin;
    glm::vec2 size = rt.sizeDelta;
    // With both anchors at one point the parent's size cannot matter, so the walk up stops here.
    if (stretch != glm::vec2(0.f))
        if (const GameObject* parent = ParentElement(o)) size += LocalSize(*parent) * stretch;
    return size;
}

}  // namespace

void RectTransform::Describe(Type<RectTransform>& t) {
    t.field("anchorMin", &RectTransform::anchorMin);
    t.field("anchorMax", &RectTransform::anchorMax);
    t.field("pivot", &RectTransform::pivot);
    t.field("anchoredPosition", &RectTransform::anchoredPosition);
    t.field("sizeDelta", &RectTransform::sizeDelta);
}

Rect ScreenRectOf(const GameObject& element) {
    return ScreenLayout(element).rect;
}

Rect LocalRectOf(const GameObject& element) {
    const RectValues rt = RectOf(element);
    glm::vec2 size = LocalSize(element);
    glm::vec2 min = rt.anchoredPosition - size * rt.pivot;
    return {min, min + size};
}

Rect RectTransform::ScreenRect() const {
    return ScreenRectOf(gameObject());
}
Rect RectTransform::LocalRect() const {
    return LocalRectOf(gameObject());
}

glm::vec2 RectTransform::size() const {
    Canvas* canvas = gameObject().GetComponentInParent<Canvas>();
    if (canvas && canvas->effectiveRenderMode() == RenderMode::WorldSpace)
        return LocalRect().size();
    return ScreenRect().size();
}

void RectTransform::SetSize(glm::vec2 s) {
    sizeDelta += s - size();
}

}  // namespace engine
