// Registers the environment's behaviours with a type registry.
#include "engine/core/Registry.h"
#include "game/Types.h"
#include "game/environment/ActionMusic.h"
#include "game/environment/CameraRotation.h"
#include "game/environment/ComboTest.h"
#include "game/environment/CustomRenderQueue.h"
#include "game/environment/Destroy.h"
#include "game/environment/DestroyObject.h"
#include "game/environment/FPSDisplay.h"
#include "game/environment/FootStepControls.h"
#include "game/environment/LookAt.h"
#include "game/environment/RainCameraTrigger.h"
#include "game/environment/RainMaterialParameter.h"
#include "game/environment/RotateAround.h"
#include "game/environment/RotateObject.h"
#include "game/environment/SmoothLookAT1.h"
#include "game/environment/Thunder.h"
#include "game/environment/ThunderStrike.h"
#include "game/environment/TimedDestroy.h"
#include "game/environment/UVW_Animated.h"
#include "game/environment/testscript.h"

namespace game {

// Pairs each behaviour class with a string key in the registry that the caller passes in. The keys
// match the class names letter for letter, down to the lower case of testscript and the capitals
// that end SmoothLookAT1, so a lookup by text needs the same spelling. The function keeps no state
// of its own; everything it does lands in `types`. A new behaviour needs two edits, its header
// among the includes, because Add takes the class itself as template argument, and a line here.
// Renaming a class does not change its key, since the string stands apart from the type.
void RegisterEnvironmentTypes(engine::TypeRegistry& types) {
    types.Add<TimedDestroy>("TimedDestroy");
    types.Add<Destroy>("Destroy");
    types.Add<DestroyObject>("DestroyObject");
    types.Add<ActionMusic>("ActionMusic");
    types.Add<FootStepControls>("FootStepControls");
    types.Add<FPSDisplay>("FPSDisplay");
    types.Add<ComboTest>("ComboTest");
    types.Add<testscript>("testscript");
    types.Add<Thunder>("Thunder");
    types.Add<ThunderStrike>("ThunderStrike");
    types.Add<RainCameraTrigger>("RainCameraTrigger");
    types.Add<RainMaterialParameter>("RainMaterialParameter");
    types.Add<RotateObject>("RotateObject");
    types.Add<RotateAround>("RotateAround");
    types.Add<LookAt>("LookAt");
    types.Add<SmoothLookAT1>("SmoothLookAT1");
    types.Add<CameraRotation>("CameraRotation");
    types.Add<UVW_Animated>("UVW_Animated");
    types.Add<CustomRenderQueue>("CustomRenderQueue");
}

}  // namespace game
