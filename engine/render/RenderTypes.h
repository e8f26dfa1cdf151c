// Registers the renderer's components with a type registry, so scene files can name them
// ("Camera", "Light", "MeshFilter", "MeshRenderer", "ParticleSystem", "HumanoidBody") before
// any is added in code.
#pragma once

namespace engine {

class TypeRegistry;
void RegisterRenderTypes(TypeRegistry& types);

}  // namespace engine
