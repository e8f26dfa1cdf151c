// The rectangle of a user-interface element: its size, pivot and anchors.
//
// Screen space: the rectangle is laid out in its parent element's rectangle (the root canvas
// spans the screen). The anchors pick a point or a stretch of the parent; the pivot sits at
// the anchor point plus anchoredPosition; the size is the anchors' stretch plus sizeDelta.
// The object's local scale scales the rectangle about its pivot.
//
// World space: the rectangle lies in the object's own local XY plane with its pivot at
// anchoredPosition (normally the object's origin), so the object's transform places it in the
// scene. The anchors stretch the size against the parent element as in screen space.
#pragma once

#include <glm/vec2.hpp>

#include "engine/core/Registry.h"

namespace engine {

struct Rect {
    glm::vec2 min{0.f};
    glm::vec2 max{0.f};
    glm::vec2 size() const { return max - min; }
    glm::vec2 center() const { return (min + max) * 0.5f; }
    bool Contains(glm::vec2 p) const {
        return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y;
    }
};

class RectTransform : public Component {
  public:
    glm::vec2 anchorMin{0.5f, 0.5f};
    glm::vec2 anchorMax{0.5f, 0.5f};
    glm::vec2 pivot{0.5f, 0.5f};
    glm::vec2 anchoredPosition{0.f, 0.f};
    glm::vec2 sizeDelta{100.f, 100.f};

    static void Describe(Type<RectTransform>& t);

    // The laid-out rectangle in screen pixels (origin bottom-left).
    Rect ScreenRect() const;
    // The rectangle in the object's local plane, for world-space canvases.
    Rect LocalRect() const;
    // The laid-out size: the screen rectangle's for screen canvases, the local one's else.
    glm::vec2 size() const;
    // Sets sizeDelta so that the size is `s` with the current anchors.
    void SetSize(glm::vec2 s);
};

// Layout for any element object, with or without a RectTransform (an element without one
// gets the default 100 x 100 rectangle about its pivot).
Rect ScreenRectOf(const GameObject& element);
Rect LocalRectOf(const GameObject& element);

}  // namespace engine
