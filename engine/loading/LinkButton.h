// A button's link: bound to a button's click, Open() hands the configured link to the
// world's link service, which refuses anything but a well-formed http(s) link.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Registry.h"

namespace engine {

class LinkButton : public Component {
  public:
    std::string url;

    static void Describe(Type<LinkButton>& t);
    void Open();
};

// Registers the loading screen's components with a type registry.
void RegisterLoadingTypes(TypeRegistry& types);

}  // namespace engine
