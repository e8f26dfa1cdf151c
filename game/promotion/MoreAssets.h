// Keeps its own object alive across scene changes. Its two fields are held for the scene.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Registry.h"
#include "engine/render/Material.h"

namespace game {

class MoreAssets : public engine::Behaviour {
  public:
    static void Describe(engine::Type<MoreAssets>& t);

    engine::MaterialRef RegularSkybox;
    engine::ObjectRef GaiaObjects;

    void Start() override;
};

}  // namespace game
