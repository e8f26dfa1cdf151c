// Spins its object about chosen local axes (y, then x, then z in each frame), at `speed`
// degrees a second or, with `rand`, at per-axis rates drawn anew every 4 s.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Registry.h"

namespace game {

class RotateObject : public engine::Behaviour {
  public:
    static void Describe(engine::Type<RotateObject>& t);

    bool rot_x = false, rot_y = false, rot_z = false;
    bool rand = false;                            // the per-axis rates instead of `speed`
    float speed = 0;                              // degrees a second for every axis without `rand`
    float speed_X = 0, speed_Y = 0, speed_Z = 0;  // degrees a second with `rand`
    float timeRand = 0;                           // seconds since the last draw of the rates

    void Update() override;

    static constexpr float kRedrawSeconds = 4;
};

}  // namespace game
