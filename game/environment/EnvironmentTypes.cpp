// Registers the environment's behaviours with a type registry.
#include "engine/core/Registry.h"
#include "game/Types.h"
#include "game/environment/ActionMusic.h"
#include "game/environment/ComboTest.h"
#include "game/environment/Destroy.h"
#include "game/environment/DestroyObject.h"
#include "game/environment/FPSDisplay.h"
#include "game/environment/FootStepControls.h"
#include "game/environment/TimedDestroy.h"
#include "game/environment/testscript.h"

namespace game {

void RegisterEnvironmentTypes(engine::TypeRegistry& types) {
    types.Add<TimedDestroy>("TimedDestroy");
    types.Add<Destroy>("Destroy");
    types.Add<DestroyObject>("DestroyObject");
    types.Add<ActionMusic>("ActionMusic");
    types.Add<FootStepControls>("FootStepControls");
    types.Add<FPSDisplay>("FPSDisplay");
    types.Add<ComboTest>("ComboTest");
    types.Add<testscript>("testscript");
}

}  // namespace game
