// The root of a piece of user interface. A screen-space canvas covers the screen and draws
// over the 3D view, ordered by sortingOrder; a world-space canvas is a flat panel in the scene,
// sized in world units by its RectTransform and its object's scale (a 400 x 300 canvas at
// scale 0.01 is 4 x 3 units), and is what the gaze points at.
//
// A canvas inside another canvas draws in its parent's space with its own sortingOrder;
// the render mode is the root canvas's.
#pragma once

#include "engine/core/Registry.h"

namespace engine {

enum class RenderMode { ScreenSpaceOverlay, WorldSpace };

template <>
struct FieldTraits<RenderMode> {
    static const char* Kind() { return "\"ScreenSpaceOverlay\" or \"WorldSpace\""; }
    static void Read(const nlohmann::json& j, RenderMode& f, FieldReader& r);
};

class Canvas : public Component {
  public:
    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    int sortingOrder = 0;  // higher draws on top

    static void Describe(Type<Canvas>& t);

    // The outermost enabled canvas above this one (itself when none).
    Canvas& rootCanvas();
    bool isRootCanvas() { return &rootCanvas() == this; }
    // The render mode that counts: the root canvas's.
    RenderMode effectiveRenderMode() { return rootCanvas().renderMode; }

    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace engine
