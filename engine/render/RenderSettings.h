// The look of the scene as a whole: fog (the storm's haze), the ambient light and the sky's
// colour gradient. A scene sets them in its settings block:
//   "settings": {"render": {"fog": true, "fogColor": [0.5, 0.5, 0.55], "fogDensity": 0.02,
//                "ambientLight": [0.3, 0.3, 0.35], "skyTop": [...], "skyHorizon": [...],
//                "skyGround": [...]}}
// and behaviours may change them while the scene runs (lightning brightens the ambient).
#pragma once

#include "engine/core/World.h"

namespace engine {

struct Skybox {
    Color top{0.25f, 0.45f, 0.80f, 1.f};
    Color horizon{0.70f, 0.80f, 0.90f, 1.f};
    Color ground{0.30f, 0.28f, 0.25f, 1.f};
};

class RenderSettings : public Subsystem {
  public:
    // Made after a scene has loaded (a renderer attached later), it still takes that
    // scene's "render" block.
    explicit RenderSettings(World& world);

    bool fog = false;
    Color fogColor{0.5f, 0.5f, 0.5f, 1.f};
    float fogDensity = 0.01f;  // exponential squared fog
    Color ambientLight{0.2f, 0.2f, 0.22f, 1.f};
    Skybox skybox;

    // Resets to the defaults, then applies the scene's "render" block; a bad entry is one
    // log line and keeps its default.
    void SceneLoading(const nlohmann::json& settings) override;
    void Apply(const nlohmann::json& block);

  private:
    struct Defaults {};
    RenderSettings(World& world, Defaults) : Subsystem(world) {}
};

}  // namespace engine
