// The headset switch shared by the level, the main menu and the consent panel: load the XR
// device by name ("cardboard" on, "" off), wait one frame for the device to take over, then
// turn stereo rendering on or off. Start it as a timed sequence of the calling behaviour.
#pragma once

#include <string>

#include "engine/core/Sequence.h"

namespace engine {
class World;
}

namespace game {

// The device is asked for within the call that starts the sequence; stereo follows a frame
// later, because the device only takes over at the end of the frame that loaded it.
engine::Sequence SwitchHeadset(engine::World& world, std::string device, bool stereo);

}  // namespace game
