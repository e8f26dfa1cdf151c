// The browser build's run of the float maths table (FloatMathsCases.h), under Node: one line
// per fault and exit 1, or the count of cases and exit 0.
#include <cmath>
#include <cstdio>

#include "tests/engine/maths/FloatMathsCases.h"

extern "C" void sincosf(float x, float* s, float* c);

int main() {
    const float_maths_cases::Functions own{&::sinf,  &::cosf,   &::tanf,  &::sincosf,
                                           &::asinf, &::acosf,  &::atanf, &::expf,
                                           &::logf,  &::atan2f, &::powf,  &::hypotf};
    const auto faults = float_maths_cases::Faults(own);
    for (const auto& f : faults) std::printf("float maths: %s\n", f.c_str());
    std::printf("float maths: %zu of %zu cases wrong\n", faults.size(),
                float_maths_cases::CaseCount());
    return faults.empty() ? 0 : 1;
}
