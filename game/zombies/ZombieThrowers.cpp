// ZombieLogic's bottle throwers, running and standing. Their cycles come with a later
// change; until then these steps keep their places in the frame order and do nothing.
#include "game/zombies/ZombieLogic.h"

namespace game {

void ZombieLogic::RunningThrowerStep() {}

void ZombieLogic::StandingThrowerStep() {}

}  // namespace game
