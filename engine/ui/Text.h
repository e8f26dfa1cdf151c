// A text label on a canvas: the countdown, the frame rate, a button's caption. The renderer
// lays out the glyphs; the label keeps what to show and how.
#pragma once

#include <string>

#include "engine/ui/Graphic.h"

namespace engine {

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

template <>
struct FieldTraits<TextAnchor> {
    static const char* Kind() { return "a text anchor such as \"MiddleCenter\""; }
    static void Read(const nlohmann::json& j, TextAnchor& f, FieldReader& r);
};

class Text : public Graphic {
  public:
    std::string text;
    int fontSize = 14;
    TextAnchor alignment = TextAnchor::UpperLeft;

    static void Describe(Type<Text>& t);
    void SetText(std::string value) { text = std::move(value); }
};

}  // namespace engine
