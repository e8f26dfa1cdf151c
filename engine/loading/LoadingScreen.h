// The scene's way to the loading screen: a button binds LoadScene with the name of the scene
// to change to, and the screen shown meanwhile is this component's `screen` template.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Registry.h"

namespace engine {

class LoadingScreen : public Component {
  public:
    TemplateRef screen;  // cloned into the screen while the scene loads

    static void Describe(Type<LoadingScreen>& t);

    // Bound to buttons: changes to the scene named `name` behind the screen.
    void LoadScene(std::string name);
};

// Registers the loading screen's components (LoadingScreen, RadialFill) with a type registry.
void RegisterLoadingTypes(TypeRegistry& types);

}  // namespace engine
