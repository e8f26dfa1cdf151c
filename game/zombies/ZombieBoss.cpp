// ZombieLogic's final boss. Its cycle comes with a later change; until then its step keeps
// its place at the end of the frame order and does nothing.
#include "game/zombies/ZombieLogic.h"

namespace game {

void ZombieLogic::BossStep() {}

}  // namespace game
