#include "game/environment/SmoothLookAT1.h"

#include <algorithm>
#include <glm/geometric.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace game {

void SmoothLookAT1::Describe(engine::Type<SmoothLookAT1>& t) {
    t.field("targetObj", &SmoothLookAT1::targetObj);
    t.field("speed", &SmoothLookAT1::speed);
    t.field("Free", &SmoothLookAT1::Free);
}

void SmoothLookAT1::FixedUpdate() {
    engine::Transform& self = transform();
    glm::vec3 to = targetObj->transform().position() - self.position();
    if (glm::length(to) < 1e-6f) return;  // on the target: no way to face
    glm::quat r = engine::LookRotation(to);
    if (!Free) {
        // Only the heading: the x and z parts go, y and w stay (renormalised).
        r.x = 0;
        r.z = 0;
        float n = std::sqrt(r.y * r.y + r.w * r.w);
        if (n < 1e-6f) return;  // straight up or down: no heading to take
        r.y /= n;
        r.w /= n;
    }
    float t = std::clamp(world().time().fixedDeltaTime * float(speed), 0.f, 1.f);
    self.SetRotation(glm::slerp(self.rotation(), r, t));
}

}  // namespace game
