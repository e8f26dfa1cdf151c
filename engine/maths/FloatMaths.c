/* The float maths every program of the game runs on, on the desktop and in the browser alike.
 *
 * The C libraries round some float functions differently in the last bit (glibc's and musl's
 * sinf, cosf, tanf, asinf, acosf, atan2f, hypotf each have their own algorithm), and the game,
 * glm, Bullet and Recast call them every step, so one seed would play another run in each. These
 * definitions take the C library's place in every program that links the engine: each computes
 * in double, where both libraries come within an ulp of double, and rounds once to float. That
 * is the correctly rounded float, unless the exact result lies within about 2^-29 float ulps of
 * halfway between two floats, so both sides get the same float even where their doubles differ
 * in the last bit; and it is the float compilers fold a call with constant arguments to.
 *
 * On the desktop the executable exports them (engine/maths/CMakeLists.txt), so the calls from
 * Debian's shared Bullet and Recast bind here before libm; in the browser the static link finds
 * them here before it searches libc.
 *
 * The file is C, built without builtins, so no compiler turns a body back into the call it
 * defines. sqrtf, fmodf and frexpf stay the C library's: they are exact everywhere. */
#define _GNU_SOURCE /* for sincosf's declaration */
#include <math.h>

static float rounded(double value) {
    return (float)value;
}

float sinf(float x) {
    return rounded(sin(x));
}
float cosf(float x) {
    return rounded(cos(x));
}
float tanf(float x) {
    return rounded(tan(x));
}
float asinf(float x) {
    return rounded(asin(x));
}
float acosf(float x) {
    return rounded(acos(x));
}
float atanf(float x) {
    return rounded(atan(x));
}
float atan2f(float y, float x) {
    return rounded(atan2(y, x));
}
float expf(float x) {
    return rounded(exp(x));
}
float logf(float x) {
    return rounded(log(x));
}
float powf(float x, float y) {
    return rounded(pow(x, y));
}

/* Compilers join a sinf and a cosf of one angle into this call. */
void sincosf(float x, float* s, float* c) {
    *s = sinf(x);
    *c = cosf(x);
}

/* The squares and their sum are exact or rounded once in double (a float's square has 48
 * bits), so only IEEE arithmetic is involved; an infinity wins over a NaN, as in C. */
float hypotf(float x, float y) {
    if (isinf(x) || isinf(y)) return INFINITY;
    double dx = x, dy = y;
    return rounded(sqrt(dx * dx + dy * dy));
}
