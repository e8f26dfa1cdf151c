/*
 * Connects labels to scene files, giving the alignment its readable names and the label its fields
 * and its callable method.
 */
#include "engine/ui/Text.h"

#include "engine/ui/NamedEnum.h"

namespace engine {

// The strings are the spellings scene files use, so changing one breaks files that hold it.
void FieldTraits<TextAnchor>::Read(const nlohmann::json& j, TextAnchor& f, FieldReader& r) {
    ReadNamedEnum(j, f, r,
                  {{"UpperLeft", TextAnchor::UpperLeft},
                   {"UpperCenter", TextAnchor::UpperCenter},
                   {"UpperRight", TextAnchor::UpperRight},
                   {"MiddleLeft", TextAnchor::MiddleLeft},
                   {"MiddleCenter", TextAnchor::MiddleCenter},
                   {"MiddleRight", TextAnchor::MiddleRight},
                   {"LowerLeft", TextAnchor::LowerLeft},
                   {"LowerCenter", TextAnchor::LowerCenter},
                   {"LowerRight", TextAnchor::LowerRight}});
}

void Text::Describe(Type<Text>& t) {
    t.inherit<Graphic>();
    t.field("text", &Text::text);
    // The limit belongs to the field's description; code that assigns fontSize directly does not
    // pass through it.
    t.field("fontSize", &Text::fontSize, Limit{1, 1000});
    t.field("alignment", &Text::alignment);
    t.method("SetText", &Text::SetText);
}

}  // namespace engine
