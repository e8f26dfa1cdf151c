/*
 * Runs the device switch as a coroutine; world is held by reference across the wait, so it must
 * outlive the sequence.
 */
#include "game/level/Headset.h"

#include "engine/core/World.h"
#include "engine/xr/XR.h"

namespace game {

engine::Sequence SwitchHeadset(engine::World& world, std::string device, bool stereo) {
    world.Service<engine::XR>().LoadDeviceByName(device);
    co_await engine::NextFrame();
    world.Service<engine::XR>().SetEnabled(stereo);
}

}  // namespace game
