// The game's own float maths (engine/maths) against the table: called as the program calls
// them, and as a shared library's call binds to them (the name looked up in the program's
// global scope, where Bullet's and Recast's calls into libm are resolved).
#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "tests/engine/maths/FloatMathsCases.h"

namespace {

using float_maths_cases::Functions;
using ::testing::IsEmpty;

Functions Own() {
    return {&::sinf,  &::cosf, &::tanf, &::sincosf, &::asinf, &::acosf,
            &::atanf, &::expf, &::logf, &::atan2f,  &::powf,  &::hypotf};
}

template <class F>
F Bound(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
}

TEST(FloatMaths, EachFunctionGivesTheTablesFloat) {
    EXPECT_THAT(float_maths_cases::Faults(Own()), IsEmpty())
        << float_maths_cases::CaseCount() << " cases";
}

TEST(FloatMaths, ASharedLibrarysCallBindsToTheProgramsOwn) {
    using F1 = float (*)(float);
    using F2 = float (*)(float, float);
    const Functions own = Own();
    const Functions bound{Bound<F1>("sinf"),  Bound<F1>("cosf"),
                          Bound<F1>("tanf"),  Bound<void (*)(float, float*, float*)>("sincosf"),
                          Bound<F1>("asinf"), Bound<F1>("acosf"),
                          Bound<F1>("atanf"), Bound<F1>("expf"),
                          Bound<F1>("logf"),  Bound<F2>("atan2f"),
                          Bound<F2>("powf"),  Bound<F2>("hypotf")};
    // Exported from the executable, found before libm's.
    EXPECT_EQ(bound.sin, own.sin);
    EXPECT_EQ(bound.cos, own.cos);
    EXPECT_EQ(bound.tan, own.tan);
    EXPECT_EQ(bound.sincos, own.sincos);
    EXPECT_EQ(bound.asin, own.asin);
    EXPECT_EQ(bound.acos, own.acos);
    EXPECT_EQ(bound.atan, own.atan);
    EXPECT_EQ(bound.exp, own.exp);
    EXPECT_EQ(bound.log, own.log);
    EXPECT_EQ(bound.atan2, own.atan2);
    EXPECT_EQ(bound.pow, own.pow);
    EXPECT_EQ(bound.hypot, own.hypot);
}

}  // namespace
