/*
 * Ties seven component types of the renderer to the string names a type registry will know them
 * by; the strings are spelled apart from the classes, so renaming a class leaves its registered
 * name unchanged.
 */
#include "engine/render/RenderTypes.h"

#include "engine/core/Registry.h"
#include "engine/render/Camera.h"
#include "engine/render/HumanoidBody.h"
#include "engine/render/Light.h"
#include "engine/render/Mesh.h"
#include "engine/render/ModelRenderer.h"
#include "engine/render/ParticleSystem.h"

namespace engine {

void RegisterRenderTypes(TypeRegistry& types) {
    types.Add<Camera>("Camera");
    types.Add<Light>("Light");
    types.Add<MeshFilter>("MeshFilter");
    types.Add<MeshRenderer>("MeshRenderer");
    types.Add<ParticleSystem>("ParticleSystem");
    types.Add<HumanoidBody>("HumanoidBody");
    types.Add<ModelRenderer>("ModelRenderer");
}

}  // namespace engine
