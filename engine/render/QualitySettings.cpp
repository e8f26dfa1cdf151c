/*
 * Keeps the list of graphics levels, the index of the chosen one, and separate copies of its
 * resolution scale and sample count. The list must stay non-empty and the index within it, since
 * current() looks up without a check.
 */
#include "engine/render/QualitySettings.h"

#include <algorithm>

namespace engine {

std::vector<QualityLevel> QualitySettings::DefaultLevels() {
    // name, resolution scale, MSAA, shadows, shadow map, draw distance, lights per object,
    // distance scale of the coarser copies
    return {
        {"Very Low", 0.5f, 0, false, 512, 150.f, 1, 0.5f},
        {"Low", 0.65f, 0, false, 512, 250.f, 2, 0.75f},
        {"Medium", 0.8f, 0, true, 1024, 400.f, 2, 1.f},
        {"High", 1.f, 2, true, 1024, 600.f, 4, 1.f},
        {"Very High", 1.f, 4, true, 2048, 800.f, 4, 1.f},
        {"Ultra", 1.f, 4, true, 2048, 1000.f, 4, 1.f},
    };
}

QualitySettings::QualitySettings(World& world) : Subsystem(world), levels_(DefaultLevels()) {
    index_ = int(levels_.size()) - 1;
    resolutionScale_ = current().resolutionScale;
    msaaSamples_ = current().msaaSamples;
}

std::vector<std::string> QualitySettings::names() const {
    std::vector<std::string> out;
    for (auto& l : levels_) out.push_back(l.name);
    return out;
}

void QualitySettings::SetLevels(std::vector<QualityLevel> levels) {
    // An empty list would leave the clamp below with the range 0..-1 and current() with nothing to
    // return.
    if (levels.empty()) {
        world().log().Write("quality: a list of levels cannot be empty; keeping the old one");
        return;
    }
    levels_ = std::move(levels);
    // The choice is kept by position, not by name: index 5 with three new levels becomes 2.
    index_ = std::clamp(index_, 0, int(levels_.size()) - 1);
    resolutionScale_ = current().resolutionScale;
    msaaSamples_ = current().msaaSamples;
}

void QualitySettings::SetQualityLevel(int index, bool applyExpensiveChanges) {
    int last = int(levels_.size()) - 1;
    int clamped = std::clamp(index, 0, last);
    if (clamped != index)
        world().log().Write("quality level " + std::to_string(index) + " is out of range 0.." +
                            std::to_string(last) + "; using " + std::to_string(clamped));
    index_ = clamped;
    // With false, going from Ultra to Low gives Low's 250 draw distance at once, while the scale
    // stays 1 and the samples 4. Repeating the call with the same index and true brings them over.
    if (applyExpensiveChanges) {
        resolutionScale_ = current().resolutionScale;
        msaaSamples_ = current().msaaSamples;
    }
}

}  // namespace engine
