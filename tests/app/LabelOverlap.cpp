/*
 * Measures how much the drawn glyphs of two labels on one canvas cover each other and reports the
 * worst pair. Load has to succeed first, because Collect measures text with the font atlas it
 * bakes. Worst then takes one root canvas at a time, has Collect walk its object tree to gather
 * the ink boxes, and compares every pair of them. The lists are members so that their storage is
 * reused between calls, so one checker must not run two checks at once.
 */
#include "LabelOverlap.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <span>

#include "engine/core/World.h"
#include "engine/render/TextLayout.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Text.h"

namespace testing_labels {

bool LabelOverlapCheck::Load(const std::string& assetsRoot, std::string* why) {
    std::ifstream in(assetsRoot + "/" + engine::UiFont::kPath, std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    // A file that cannot be opened and an empty one both end here with no bytes. `why` is written
    // without a test, so it must not be null.
    if (bytes.empty()) {
        *why = "no font in " + assetsRoot;
        return false;
    }
    return engine::BakeFontAtlas(bytes, engine::UiFont::kPixelHeight, engine::UiFont::kAtlas,
                                 engine::UiFont::kFirst, engine::UiFont::kCount, &atlas_, why);
}

void LabelOverlapCheck::Collect(engine::GameObject& o, engine::Canvas& root, bool worldSpace) {
    // An inactive object ends its whole branch. A label that is merely disabled, transparent or
    // empty is left out below, but its children are still visited.
    if (!o.activeInHierarchy()) return;
    auto* text = o.GetComponent<engine::Text>();
    if (text && text->enabled() && text->drawColor().a > 0 && !text->text.empty()) {
        const engine::Rect rect = worldSpace ? engine::LocalRectOf(o) : engine::ScreenRectOf(o);
        engine::DecodeUtf8(text->text, codes_);
        engine::Rect ink = engine::TextInkRect(atlas_, engine::UiFont::kPixelHeight, codes_,
                                               text->fontSize, text->alignment, rect);
        // Each label's box is in its own space and cannot be compared until it is moved. A label
        // at local (0, 50) directly under the canvas has its origin land at (0, 50), and the
        // canvas's own scale cancels out.
        if (worldSpace) {  // into the root canvas's plane
            const glm::mat4 to =
                root.gameObject().transform().worldToLocal() * o.transform().localToWorld();
            const glm::vec4 a = to * glm::vec4(ink.min, 0, 1), b = to * glm::vec4(ink.max, 0, 1);
            // A turned or mirrored label can swap its corners, so smallest and largest are sorted
            // out again.
            ink.min = glm::min(glm::vec2(a), glm::vec2(b));
            ink.max = glm::max(glm::vec2(a), glm::vec2(b));
        }
        // Text without ink, such as blanks, is dropped. This also keeps the areas that Worst
        // divides by above zero.
        if (ink.max.x > ink.min.x && ink.max.y > ink.min.y) inks_.push_back({&o, ink});
    }
    for (engine::Transform* child : o.transform().children())
        Collect(child->gameObject(), root, worldSpace);
}

std::optional<Overlap> LabelOverlapCheck::Worst(engine::World& world, float limit) {
    auto* events = world.FindService<engine::EventSystem>();
    if (!events) return std::nullopt;
    events->Canvases(canvases_);
    std::optional<Overlap> worst;
    for (engine::Canvas* canvas : canvases_) {
        // Nested canvases are passed over because the walk from their root already gathers their
        // labels.
        if (!canvas->isRootCanvas() || !canvas->isActiveAndEnabled()) continue;
        // Emptied for each canvas, so labels of different canvases never form a pair.
        inks_.clear();
        Collect(canvas->gameObject(), *canvas,
                canvas->renderMode == engine::RenderMode::WorldSpace);
        for (size_t i = 0; i < inks_.size(); ++i)
            for (size_t k = i + 1; k < inks_.size(); ++k) {
                const engine::Rect& a = inks_[i].box;
                const engine::Rect& b = inks_[k].box;
                const glm::vec2 lo = glm::max(a.min, b.min), hi = glm::min(a.max, b.max);
                // Boxes that only touch at an edge do not count.
                if (hi.x <= lo.x || hi.y <= lo.y) continue;
                const float shared = (hi.x - lo.x) * (hi.y - lo.y);
                const float smaller = std::min(a.size().x * a.size().y, b.size().x * b.size().y);
                // Boxes of 100 x 20 and 40 x 20 that share 20 x 20 give 400 / 800 = 0.5; a small
                // label wholly inside a large one gives 1.
                const float share = shared / smaller;
                // A share equal to the limit passes, and of equal shares the first found stays.
                if (share <= limit || (worst && share <= worst->share)) continue;
                worst = Overlap{inks_[i].object->path(), inks_[k].object->path(),
                                inks_[i].object->RequireComponent<engine::Text>().text,
                                inks_[k].object->RequireComponent<engine::Text>().text, share};
            }
    }
    return worst;
}

}  // namespace testing_labels
