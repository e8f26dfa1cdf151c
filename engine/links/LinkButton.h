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

// Registers the links' components (LinkButton) with a type registry.
void RegisterLinksTypes(TypeRegistry& types);

}  // namespace engine
