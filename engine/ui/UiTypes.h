// Registers the user interface's components with a type registry, so scene files can name
// them ("Canvas", "Image", "Button", ...) before any is added in code.
#pragma once

namespace engine {

class TypeRegistry;
void RegisterUiTypes(TypeRegistry& types);

}  // namespace engine
