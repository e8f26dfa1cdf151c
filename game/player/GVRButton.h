// A self-contained gaze button: the scene tells it when the gaze pointer enters and leaves it
// (GvrOn, GvrOff, through an EventTrigger); while the gaze rests on it a ring fills, and once
// the dwell time has passed it invokes its bound calls in every frame until the gaze leaves.
// Gazing can also swap the button's material.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Ref.h"
#include "engine/core/Registry.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/ui/Image.h"

namespace game {

class GVRButton : public engine::Behaviour {
  public:
    static void Describe(engine::Type<GVRButton>& t);

    engine::ComponentRef<engine::Image> imgCircle;  // its fill shows the dwell
    std::vector<engine::BoundCall> GVRClick;
    float totalTime = 2;  // dwell seconds
    float gvrTimer = 0;   // seconds the gaze has rested on the button
    engine::MaterialRef inactiveMaterial;
    engine::MaterialRef gazedAtMaterial;
    bool materialHover = false;

    void Start() override;
    void Update() override;

    void GvrOn();
    void GvrOff();
    void SetGazedAt(bool gazedAt);

    bool gazed() const { return gvrStatus; }

  private:
    bool gvrStatus = false;
    engine::ComponentRef<engine::MeshRenderer> myRenderer;
};

}  // namespace game
