// Whether two labels that a player sees on one canvas cover each other: each visible label's
// ink (its glyphs as the renderer lays them out) as a box in its root canvas's plane, and the
// share of the smaller box that the other covers.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/render/FontAtlas.h"
#include "engine/ui/RectTransform.h"

namespace engine {
class World;
class Canvas;
}  // namespace engine

namespace testing_labels {

struct Overlap {
    std::string first, second;  // the labels' object paths
    std::string firstText, secondText;
    float share = 0;  // of the smaller label's ink box
};

class LabelOverlapCheck {
  public:
    // Bakes the labels' font from the asset folder as the renderer does; false on failure.
    bool Load(const std::string& assetsRoot, std::string* why);

    // The pair of visible labels of one canvas that overlap most, when that share is above
    // `limit`.
    std::optional<Overlap> Worst(engine::World& world, float limit);

  private:
    struct Ink {
        engine::GameObject* object;
        engine::Rect box;
    };
    void Collect(engine::GameObject& o, engine::Canvas& root, bool worldSpace);

    engine::FontAtlas atlas_;
    std::vector<engine::Canvas*> canvases_;
    std::vector<Ink> inks_;
    std::vector<uint32_t> codes_;
};

}  // namespace testing_labels
