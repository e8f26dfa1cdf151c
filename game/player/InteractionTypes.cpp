// Registers the arms, the gaze interaction and the gaze walk with a type registry.
#include "engine/core/Registry.h"
#include "game/Types.h"
#include "game/player/CameraPointer.h"
#include "game/player/EyeRaycaster.h"
#include "game/player/FPSCameraVR.h"
#include "game/player/GVRButton.h"
#include "game/player/MoveScript.h"
#include "game/player/MovementMode.h"
#include "game/player/PlayerControl.h"
#include "game/player/ViewFinder.h"

namespace game {

// Adds nine types to the registry it is handed, each under a string equal to its class name.
// PlayerControl and MyPlayerControl go in as two separate types although both inherit the
// ArmsControl implementation, so a look-up by name tells them apart.
void RegisterInteractionTypes(engine::TypeRegistry& types) {
    types.Add<PlayerControl>("PlayerControl");
    types.Add<MyPlayerControl>("MyPlayerControl");
    types.Add<EyeRaycaster>("EyeRaycaster");
    types.Add<GVRButton>("GVRButton");
    types.Add<CameraPointer>("CameraPointer");
    types.Add<ViewFinder>("ViewFinder");
    types.Add<FPSCameraVR>("FPSCameraVR");
    types.Add<MoveScript>("MoveScript");
    types.Add<MovementMode>("MovementMode");
}

}  // namespace game
