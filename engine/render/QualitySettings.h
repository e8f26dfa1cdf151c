// Graphics quality levels, chosen in the main menu. Each level changes what a frame costs:
// the resolution the scene is drawn at, multisampling, the sun's shadows, how far the camera
// sees and how near meshes change to their coarser copies. The costly changes are the render
// targets' (resolution and multisampling): SetQualityLevel(i, false) applies the rest at once
// and leaves those until a later call that applies them.
#pragma once

#include <string>
#include <vector>

#include "engine/core/World.h"

namespace engine {

struct QualityLevel {
    std::string name;
    float resolutionScale = 1.f;  // of the output size
    int msaaSamples = 0;          // 0 or 1: none
    bool shadows = true;
    int shadowResolution = 1024;
    float drawDistance = 1000.f;  // the far plane never reaches beyond this
    int maxPointLights = 4;       // per object
    float lodBias = 1.f;          // scales the distances at which meshes take coarser copies
};

class QualitySettings : public Subsystem {
  public:
    explicit QualitySettings(World& world);

    // "Very Low", "Low", "Medium", "High", "Very High", "Ultra"; the game starts at "Ultra".
    static std::vector<QualityLevel> DefaultLevels();

    const std::vector<QualityLevel>& levels() const { return levels_; }
    std::vector<std::string> names() const;
    void SetLevels(std::vector<QualityLevel> levels);  // keeps the index, clamped

    int GetQualityLevel() const { return index_; }
    // An index outside the levels is clamped to the nearest, with a log line.
    void SetQualityLevel(int index, bool applyExpensiveChanges = true);

    // What the renderer uses now: the level's values, except resolution and multisampling
    // while a change of them waits.
    const QualityLevel& current() const { return levels_[size_t(index_)]; }
    float resolutionScale() const { return resolutionScale_; }
    int msaaSamples() const { return msaaSamples_; }

  private:
    std::vector<QualityLevel> levels_;
    int index_ = 0;
    float resolutionScale_ = 1.f;
    int msaaSamples_ = 0;
};

}  // namespace engine
