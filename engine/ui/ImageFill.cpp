#include "engine/ui/ImageFill.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Assert.h"

namespace engine {

LinearFillOrigin LinearOriginOf(int number) {
    return number == 1 ? LinearFillOrigin::RightOrTop : LinearFillOrigin::LeftOrBottom;
}

RadialFillOrigin RadialOriginOf(int number) {
    return RadialFillOrigin(std::clamp(number, 0, 3));
}

ImageFill FillOf(const Image& image) {
    return {image.imageType, image.fillMethod, image.fillOrigin, image.fillClockwise,
            image.fillAmount()};
}

namespace {

// A corner given as the fraction of the rectangle it lies at, (0, 0) bottom left, which is
// also its texture coordinate.
UiVertex At(Rect r, glm::vec2 uv) {
    return {r.min + uv * r.size(), uv};
}

void Add(ImageQuads& out, Rect r, glm::vec2 a, glm::vec2 b, glm::vec2 c, glm::vec2 d) {
    out.quads[size_t(out.count++)] = {At(r, a), At(r, b), At(r, c), At(r, d)};
}

// The same from the rectangle's own frame about its centre, -1..1 on each axis.
void AddCentred(ImageQuads& out, Rect r, glm::vec2 a, glm::vec2 b, glm::vec2 c, glm::vec2 d) {
    auto uv = [](glm::vec2 p) { return p * 0.5f + 0.5f; };
    Add(out, r, uv(a), uv(b), uv(c), uv(d));
}

// The direction a radial fill starts in, in the rectangle's own frame.
glm::vec2 StartOf(RadialFillOrigin origin) {
    switch (origin) {
        case RadialFillOrigin::Bottom:
            return {0, -1};
        case RadialFillOrigin::Right:
            return {1, 0};
        case RadialFillOrigin::Top:
            return {0, 1};
        case RadialFillOrigin::Left:
            return {-1, 0};
    }
    DEADGAZE_ASSERT(false, "a radial fill of no known origin");
    return {0, -1};
}

void Radial(ImageQuads& out, Rect r, RadialFillOrigin origin, bool clockwise, float amount) {
    constexpr float kQuarter = 1.5707963f;
    // A quarter turn on from a direction, the way the fill goes (y points up).
    auto turn = [clockwise](glm::vec2 d) {
        return clockwise ? glm::vec2(d.y, -d.x) : glm::vec2(-d.y, d.x);
    };
    const glm::vec2 centre(0.f);
    glm::vec2 from = StartOf(origin);
    for (int k = 0; k < 4; ++k, from = turn(from)) {
        const float share = std::clamp(amount * 4.f - float(k), 0.f, 1.f);
        if (share <= 0) break;
        // The quarter runs from the middle of one side (from) past the corner to the middle of
        // the next (to); the swept edge meets the first side up to the diagonal, then the next.
        const glm::vec2 to = turn(from), corner = from + to;
        const float angle = share * kQuarter;
        if (share >= 1) {
            AddCentred(out, r, centre, from, corner, to);
        } else if (angle <= kQuarter * 0.5f) {
            const glm::vec2 edge = from + to * std::tan(angle);
            AddCentred(out, r, centre, from, edge, edge);
        } else {
            const glm::vec2 edge = to + from * std::tan(kQuarter - angle);
            AddCentred(out, r, centre, from, corner, edge);
        }
    }
}

}  // namespace

ImageQuads LayOutImage(const ImageFill& fill, Rect rect) {
    ImageQuads out;
    if (fill.type != ImageType::Filled) {
        Add(out, rect, {0, 0}, {1, 0}, {1, 1}, {0, 1});
        return out;
    }
    const float amount = std::isnan(fill.amount) ? 0.f : std::clamp(fill.amount, 0.f, 1.f);
    if (amount <= 0) return out;
    if (fill.method == FillMethod::Radial360) {
        Radial(out, rect, RadialOriginOf(fill.origin), fill.clockwise, amount);
        return out;
    }
    // A linear fill: the amount's share of the filling axis, from the origin's side.
    const int axis = fill.method == FillMethod::Vertical ? 1 : 0;
    glm::vec2 lo(0.f), hi(1.f);
    if (LinearOriginOf(fill.origin) == LinearFillOrigin::RightOrTop)
        lo[axis] = 1.f - amount;
    else
        hi[axis] = amount;
    Add(out, rect, lo, {hi.x, lo.y}, hi, {lo.x, hi.y});
    return out;
}

}  // namespace engine
