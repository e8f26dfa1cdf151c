/*
 * Adds a small turn per frame on each chosen axis, with a timer that redraws the three rates while
 * `rand` is set.
 */
#include "game/environment/RotateObject.h"

#include "engine/core/Transform.h"
#include "engine/core/World.h"

namespace game {

void RotateObject::Describe(engine::Type<RotateObject>& t) {
    t.field("rot_x", &RotateObject::rot_x);
    t.field("rot_y", &RotateObject::rot_y);
    t.field("rot_z", &RotateObject::rot_z);
    t.field("rand", &RotateObject::rand);
    t.field("speed", &RotateObject::speed);
    t.field("speed_X", &RotateObject::speed_X);
    t.field("speed_Y", &RotateObject::speed_Y);
    t.field("speed_Z", &RotateObject::speed_Z);
    t.field("timeRand", &RotateObject::timeRand);
}

void RotateObject::Update() {
    const float dt = world().time().deltaTime;
    if (rand) {
        timeRand += dt;
        // Until the first draw the rates are whatever the fields hold, so with the default zeros
        // the object stands still for 4 s.
        if (timeRand >= kRedrawSeconds) {
            engine::Random& r = world().random();
            speed_X = float(r.Int(1, 49));
            speed_Y = float(r.Int(1, 99));
            speed_Z = float(r.Int(1, 999));
            timeRand = 0;
        }
    }
    engine::Transform& self = transform();
    // The order matters, as turns about different axes do not commute. At 90 degrees a second, a
    // 0.02 s frame turns 1.8 degrees.
    if (rot_y) self.Rotate({0, (rand ? speed_Y : speed) * dt, 0});
    if (rot_x) self.Rotate({(rand ? speed_X : speed) * dt, 0, 0});
    if (rot_z) self.Rotate({0, 0, (rand ? speed_Z : speed) * dt});
}

}  // namespace game
