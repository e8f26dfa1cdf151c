// The float functions' table, which the native tests and the browser build's check both run:
// special values, the edges of the trigonometric range reduction, large arguments, denormals,
// NaN and infinities, and arguments where glibc's or musl's own float function rounds the other
// way (so a program that reached the C library's function fails here). Each expected float is
// the exact result correctly rounded (worked out to 400 bits), which for all of these is also
// the double result rounded once to float.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace float_maths_cases {

// Holds tables of arguments with their expected floats and compares a set of float functions with
// them. A caller fills Functions with pointers and passes it to Faults, which walks the tables,
// calls the matching function for each entry and collects a line of text per mismatch. Faults also
// takes the C library's double result for the same argument, rounds it to float and compares that
// with the table, so the expected values are checked as well as the functions. An empty list means
// that both agree with the table throughout.
inline constexpr float kInf = std::numeric_limits<float>::infinity();
inline constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// One argument and its three results; the sin and cos columns serve for sincos too. The entry for
// 0x1.921fb6p+0f shows why the expected values look odd near the axes: that float lies just above
// pi/2, so its cosine is about -4.4e-8 rather than 0, and its tangent is a huge negative number.
struct Trig {
    float x, sin, cos, tan;
};
// Arcsine and arccosine share an argument because both are defined on -1 to 1 only, so an argument
// outside that range expects NaN in both columns.
struct Inverse {
    float x, asin, acos;
};
struct Unary {
    float x, expected;
};
// x and y are the first and second arguments in call order, whatever the function calls them: for
// pow, x is the base and y the exponent.
struct Binary {
    float x, y, expected;
};

// clang-format off
inline const std::vector<Trig> kTrig = {
    {0.f, 0.f, 0x1p+0f, 0.f},
    {-0.f, -0.f, 0x1p+0f, -0.f},
    {0x1p-149f, 0x1p-149f, 0x1p+0f, 0x1p-149f},
    {-0x1p-149f, -0x1p-149f, 0x1p+0f, -0x1p-149f},
    {0x1p-126f, 0x1p-126f, 0x1p+0f, 0x1p-126f},
    {0x1.79ca1p-67f, 0x1.79ca1p-67f, 0x1p+0f, 0x1.79ca1p-67f},
    {0x1p-1f, 0x1.eaee88p-2f, 0x1.c1528p-1f, 0x1.17b4f6p-1f},
    {0x1p+0f, 0x1.aed548p-1f, 0x1.14a28p-1f, 0x1.8eb246p+0f},
    {-0x1p+0f, -0x1.aed548p-1f, 0x1.14a28p-1f, -0x1.8eb246p+0f},
    {0x1.921fb6p+0f, 0x1p+0f, -0x1.777a5cp-25f, -0x1.5d1494p+24f},
    {0x1.921fb6p+1f, -0x1.777a5cp-24f, -0x1p+0f, 0x1.777a5cp-24f},
    {0x1.2d97c8p+2f, -0x1p+0f, 0x1.99bc5cp-27f, -0x1.3fe4dap+26f},
    {0x1.921fb6p+2f, 0x1.777a5cp-23f, 0x1p+0f, 0x1.777a5cp-23f},
    {-0x1.921fb6p+1f, 0x1.777a5cp-24f, -0x1p+0f, -0x1.777a5cp-24f},
    {0x1.921fb6p-1f, 0x1.6a09e6p-1f, 0x1.6a09e6p-1f, 0x1p+0f},
    {0x1.9p+6f, -0x1.03425cp-1f, 0x1.b981dcp-1f, -0x1.2ca74ep-1f},
    {0x1.fffffep+22f, 0x1.9f919ap-1f, -0x1.2b1386p-1f, -0x1.63b6c4p+0f},
    {0x1p+24f, -0x1.8f22f8p-1f, 0x1.40ad68p-1f, -0x1.3ea282p+0f},
    {0x1.0f0cfp+73f, -0x1.77d988p-1f, 0x1.5badeep-1f, -0x1.14bdfcp+0f},
    {0x1.fffffep+127f, -0x1.0b3366p-1f, 0x1.b4bf2cp-1f, -0x1.393d94p-1f},
    {-0x1.fffffep+127f, 0x1.0b3366p-1f, 0x1.b4bf2cp-1f, 0x1.393d94p-1f},
    {0x1p+120f, 0x1.82e346p-2f, -0x1.da0cdp-1f, -0x1.a1dc28p-2f},
    {0x1.2a05f2p+33f, -0x1.f334c8p-2f, 0x1.bf098ap-1f, -0x1.1dep-1f},
    {kInf, kNaN, kNaN, kNaN},
    {-kInf, kNaN, kNaN, kNaN},
    {kNaN, kNaN, kNaN, kNaN},
    {0x1.d54208p+1f, -0x1.006492p-1f, -0x1.bb2d9p-1f, 0x1.283568p-1f},
    {0x1.eeacp+1f, -0x1.52c52ep-1f, -0x1.7fe63cp-1f, 0x1.c3cfe4p-1f},
    {-0x1.ebf34p+0f, -0x1.e0cdaep-1f, -0x1.5ffa48p-2f, 0x1.5db288p+1f},
    {-0x1.07b2f8p+3f, -0x1.da35aap-1f, -0x1.821adap-2f, 0x1.3a6a92p+1f},
    {-0x1.d345dp+0f, -0x1.ef827cp-1f, -0x1.01caa6p-2f, 0x1.ec10e6p+1f},
    {-0x1.d3f79cp+2f, -0x1.b69f04p-1f, 0x1.081cd8p-1f, -0x1.a925eep+0f},
    {-0x1.48dc28p+1f, -0x1.15506cp-1f, -0x1.ae656ap-1f, 0x1.49e4b6p-1f},
    {0x1.c4c79p+0f, 0x1.f6025ep-1f, -0x1.929b2ap-3f, -0x1.3f34c8p+2f},
    {0x1.b9ec9p+1f, -0x1.394bb8p-2f, -0x1.e772a8p-1f, 0x1.49137ap-2f},
    {0x1.0e7b28p+3f, 0x1.a6fd7p-1f, -0x1.207c1cp-1f, -0x1.775bf8p+0f},
    {0x1.048b3cp+2f, -0x1.9a3f54p-1f, -0x1.3255bep-1f, 0x1.56d698p+0f},
};
// The edge of the domain is tested on both sides: 0x1.fffffep-1f, the last float below 1, still
// has an arccosine of about 0.000345, while 0x1.000002p+0f, the first above 1, gives NaN.
inline const std::vector<Inverse> kInverse = {
    {0.f, 0.f, 0x1.921fb6p+0f},
    {-0.f, -0.f, 0x1.921fb6p+0f},
    {0x1p-149f, 0x1p-149f, 0x1.921fb6p+0f},
    {0x1p-1f, 0x1.0c1524p-1f, 0x1.0c1524p+0f},
    {-0x1p-1f, -0x1.0c1524p-1f, 0x1.0c1524p+1f},
    {0x1p+0f, 0x1.921fb6p+0f, 0.f},
    {-0x1p+0f, -0x1.921fb6p+0f, 0x1.921fb6p+1f},
    {0x1.fffffep-1f, 0x1.920914p+0f, 0x1.6a09e6p-12f},
    {-0x1.fffffep-1f, -0x1.920914p+0f, 0x1.921464p+1f},
    {0x1.000002p+0f, kNaN, kNaN},
    {0x1p+1f, kNaN, kNaN},
    {kInf, kNaN, kNaN},
    {-kInf, kNaN, kNaN},
    {kNaN, kNaN, kNaN},
    {-0x1.d31ce8p-2f, -0x1.e50c9ap-2f, 0x1.05b16ep+1f},
    {-0x1.c21b1p-4f, -0x1.c3043cp-4f, 0x1.ae4ffap+0f},
    {-0x1.b2e08p-4f, -0x1.b3b2bap-4f, 0x1.ad5aep+0f},
    {-0x1.586038p-3f, -0x1.5a050ep-3f, 0x1.bd6056p+0f},
    {-0x1.a5b92ep-1f, -0x1.ef8c5ap-1f, 0x1.44f2f2p+1f},
    {0x1.5dafacp-1f, 0x1.80f0a2p-1f, 0x1.a34ecap-1f},
};
// Large arguments close in on pi/2 without all reaching its float: at 2^24 the result is still
// short by about 2^-24, enough to round to 0x1.921fb4p+0f, one float below the 0x1.921fb6p+0f
// expected for the largest float and for infinity.
inline const std::vector<Unary> kAtan = {
    {0.f, 0.f},
    {-0.f, -0.f},
    {0x1p-149f, 0x1p-149f},
    {0x1p+0f, 0x1.921fb6p-1f},
    {-0x1p+0f, -0x1.921fb6p-1f},
    {0x1p+24f, 0x1.921fb4p+0f},
    {-0x1p+24f, -0x1.921fb4p+0f},
    {0x1.fffffep+127f, 0x1.921fb6p+0f},
    {kInf, 0x1.921fb6p+0f},
    {-kInf, -0x1.921fb6p+0f},
    {kNaN, kNaN},
    {0x1.4cbcp+2f, 0x1.617a3ep+0f},
    {0x1.ee649p+2f, 0x1.712ae2p+0f},
};
// Neighbouring arguments mark where the range ends. 0x1.62e42ep+6f, about 88.72283, still gives a
// finite float, and the next float up gives infinity. Downwards, about -103.972 gives the smallest
// denormal, 2^-149, and -104 gives 0.
inline const std::vector<Unary> kExp = {
    {0.f, 0x1p+0f},
    {-0.f, 0x1p+0f},
    {0x1p+0f, 0x1.5bf0a8p+1f},
    {-0x1p+0f, 0x1.78b564p-2f},
    {0x1p-149f, 0x1p+0f},
    {0x1.62e42ep+6f, 0x1.ffff08p+127f},
    {0x1.62e43p+6f, kInf},
    {0x1.64p+6f, kInf},
    {-0x1.5d589ep+6f, 0x1.00004cp-126f},
    {-0x1.9fe368p+6f, 0x1p-149f},
    {-0x1.ap+6f, 0.f},
    {-0x1.2cp+7f, 0.f},
    {kInf, kInf},
    {-kInf, 0.f},
    {kNaN, kNaN},
    {-0x1.a8867p+5f, 0x1.5be21ep-77f},
    {-0x1.13892p+3f, 0x1.7e11bcp-13f},
};
// Zero of either sign gives minus infinity, but any argument below zero gives NaN. Denormals need
// their true exponent: 2^-149 expects -149 times ln 2, about -103.28.
inline const std::vector<Unary> kLog = {
    {0x1p+0f, 0.f},
    {0x1p+1f, 0x1.62e43p-1f},
    {0x1p-1f, -0x1.62e43p-1f},
    {0x1.4p+3f, 0x1.26bb1cp+1f},
    {0.f, -kInf},
    {-0.f, -kInf},
    {-0x1p+0f, kNaN},
    {0x1p-149f, -0x1.9d1dap+6f},
    {0x1p-126f, -0x1.5d58ap+6f},
    {0x1.fffffep+127f, 0x1.62e43p+6f},
    {kInf, kInf},
    {-kInf, kNaN},
    {kNaN, kNaN},
    {0x1.857968p+8f, 0x1.7dbf3ep+2f},
    {0x1.04b2dcp+6f, 0x1.0b552p+2f},
};
// The signs of zeros choose the result: (0, 0) gives 0 but (0, -0) gives pi, and a negative zero
// in x turns either result negative. Two infinities count as equal lengths, so they give pi/4 or
// 3pi/4 with the sign of x.
inline const std::vector<Binary> kAtan2 = {  // atan2f(x, y): x is the sine's side
    {0.f, 0.f, 0.f},
    {-0.f, 0.f, -0.f},
    {0.f, -0.f, 0x1.921fb6p+1f},
    {-0.f, -0.f, -0x1.921fb6p+1f},
    {0x1p+0f, 0.f, 0x1.921fb6p+0f},
    {-0x1p+0f, 0.f, -0x1.921fb6p+0f},
    {0.f, -0x1p+0f, 0x1.921fb6p+1f},
    {-0.f, -0x1p+0f, -0x1.921fb6p+1f},
    {kInf, kInf, 0x1.921fb6p-1f},
    {kInf, -kInf, 0x1.2d97c8p+1f},
    {-kInf, -kInf, -0x1.2d97c8p+1f},
    {0x1p+0f, kInf, 0.f},
    {0x1p+0f, -kInf, 0x1.921fb6p+1f},
    {-0x1p+0f, -kInf, -0x1.921fb6p+1f},
    {kNaN, 0x1p+0f, kNaN},
    {0x1p+0f, kNaN, kNaN},
    {0x1p-149f, 0x1p+0f, 0x1p-149f},
    {0x1p+0f, 0x1p-149f, 0x1.921fb6p+0f},
    {0x1p-149f, -0x1p+0f, 0x1.921fb6p+1f},
    {0x1p+0f, 0x1p+0f, 0x1.921fb6p-1f},
    {0x1.fffffep+127f, 0x1p-149f, 0x1.921fb6p+0f},
    {-0x1.b6672p+1f, -0x1.01799p+2f, -0x1.37d92ap+1f},
    {-0x1.cc8e3p+0f, 0x1.5a1da8p+1f, -0x1.2c9462p-1f},
};
// A base of 1 and an exponent of 0 give 1 even beside NaN. A negative base needs an integer
// exponent: (-2)^3 is -8, but -8 to the float nearest 1/3 is NaN. At the lower end 2^-149
// survives, while 2^-150 lies halfway between 0 and 2^-149 and goes to the even one, 0.
inline const std::vector<Binary> kPow = {
    {0x1p+1f, 0x1.4p+3f, 0x1p+10f},
    {0x1p+1f, 0x1p-1f, 0x1.6a09e6p+0f},
    {-0x1p+1f, 0x1.8p+1f, -0x1p+3f},
    {-0x1p+1f, 0x1p-1f, kNaN},
    {0.f, -0x1p+0f, kInf},
    {-0.f, -0x1p+0f, -kInf},
    {0.f, 0.f, 0x1p+0f},
    {0x1p+0f, kNaN, 0x1p+0f},
    {kNaN, 0.f, 0x1p+0f},
    {-0x1p+0f, kInf, 0x1p+0f},
    {0x1p+1f, 0x1p+7f, kInf},
    {0x1p+1f, -0x1.2ap+7f, 0x1p-149f},
    {0x1p+1f, -0x1.2cp+7f, 0.f},
    {0x1p-1f, -kInf, kInf},
    {0x1.4p+3f, 0x1.34p+5f, 0x1.dbce82p+127f},
    {0x1.4p+3f, -0x1.68p+5f, 0x1p-149f},
    {0x1.fffffep-1f, 0x1p+30f, 0x1.969d14p-93f},
    {kInf, -0x1p+0f, 0.f},
    {-0x1p+3f, 0x1.555556p-2f, kNaN},
    {0x1.2aa362p+3f, 0x1.a1d456p+0f, 0x1.3261fcp+5f},
    {0x1.1b8af2p+3f, 0x1.1a94bp+3f, 0x1.bbce7ep+27f},
};
// An infinity wins over NaN, in either place. Entries such as 0x1.4484cp-100f have squares far
// below the float range, so squaring and adding in float would give 0; likewise the largest float
// beside 1 must come back unchanged, though its square overflows.
inline const std::vector<Binary> kHypot = {
    {0x1.8p+1f, 0x1p+2f, 0x1.4p+2f},
    {0.f, 0.f, 0.f},
    {-0.f, -0.f, 0.f},
    {kInf, kNaN, kInf},
    {kNaN, -kInf, kInf},
    {kNaN, 0x1p+0f, kNaN},
    {0x1.fffffep+127f, 0x1.fffffep+127f, kInf},
    {0x1.fffffep+127f, 0x1p+0f, 0x1.fffffep+127f},
    {0x1p-149f, 0x1p-149f, 0x1p-149f},
    {0x1.4484cp-100f, 0x1.4484cp-100f, 0x1.caf044p-100f},
    {-0x1.4p+2f, 0x1.8p+3f, 0x1.ap+3f},
    {0x1p-126f, 0x1p-126f, 0x1.6a09e6p-126f},
    {0x1.3c9b04p+6f, -0x1.b2d09p+4f, 0x1.4ebf3cp+6f},
    {-0x1.2c951cp+6f, 0x1.724c18p+4f, 0x1.3a83e4p+6f},
    {-0x1.1d65e8p+6f, -0x1.cc261ep+5f, 0x1.6e965ep+6f},
    {0x1.6f75ap+5f, -0x1.f4b0d4p+5f, 0x1.3687e6p+6f},
};
// clang-format on

// The functions under test: the program's own, or the ones a shared library's call binds to.
struct Functions {
    // Callers fill this struct by position, so the order of the members is part of its use. Most
    // share one signature, and a swapped pair such as sin and cos would still compile and show up
    // only as faults.
    float (*sin)(float), (*cos)(float), (*tan)(float);
    // The sine goes through the first pointer and the cosine through the second.
    void (*sincos)(float, float*, float*);
    float (*asin)(float), (*acos)(float), (*atan)(float), (*exp)(float), (*log)(float);
    float (*atan2)(float, float), (*pow)(float, float), (*hypot)(float, float);
};

// Equal bits, or both NaN (a NaN's payload is not the function's to choose).
inline bool Same(float got, float want) {
    // Only an expected NaN takes this path; a NaN where a number is wanted falls through to the
    // bit comparison and differs there.
    if (std::isnan(want)) return std::isnan(got);
    // Bits are compared because == holds 0 and -0 equal, and the tables tell them apart: sin(-0)
    // must be -0.
    uint32_t a, b;
    std::memcpy(&a, &got, sizeof a);
    std::memcpy(&b, &want, sizeof b);
    return a == b;
}

// Hexadecimal shows the float exactly, in the tables' own notation, so a reported value can be
// looked up or pasted there. Two floats one step apart, which a short decimal would print alike,
// stay distinct.
inline std::string Show(float f) {
    char s[48];
    std::snprintf(s, sizeof s, "%a", double(f));
    return s;
}

// One line for each result that is not the table's, and for each table entry that this C
// library's double function, rounded once, does not give.
inline std::vector<std::string> Faults(const Functions& f) {
    std::vector<std::string> out;
    // Compares a result of the function under test; both lambdas append to the same list, so
    // faults come out in table order.
    auto check = [&](const char* name, std::string args, float got, float want) {
        if (!Same(got, want))
            out.push_back(std::string(name) + "(" + args + ") = " + Show(got) + ", not " +
                          Show(want));
    };
    // Checks the table entry itself and does not touch f. The cast to float is the single
    // rounding: 2^128 is finite as a double and becomes the infinity that kPow expects.
    auto rounded = [&](const char* name, std::string args, double exact, float want) {
        if (!Same(float(exact), want))
            out.push_back(std::string(name) + "(" + args + ") rounded from double is " +
                          Show(float(exact)) + ", not " + Show(want));
    };
    for (const Trig& c : kTrig) {
        const std::string a = Show(c.x);
        check("sinf", a, f.sin(c.x), c.sin);
        check("cosf", a, f.cos(c.x), c.cos);
        check("tanf", a, f.tan(c.x), c.tan);
        // sincos is checked apart from sin and cos since it is a separate function and may err
        // where they do not. The zeros give defined values to compare should it leave an output
        // unwritten.
        float s = 0, k = 0;
        f.sincos(c.x, &s, &k);
        check("sincosf's sine", a, s, c.sin);
        check("sincosf's cosine", a, k, c.cos);
        // The conversion to double picks the double overload; with a plain float argument std::sin
        // would work in float, and the check would no longer be independent of float functions.
        rounded("sin", a, std::sin(double(c.x)), c.sin);
        rounded("cos", a, std::cos(double(c.x)), c.cos);
        rounded("tan", a, std::tan(double(c.x)), c.tan);
    }
    for (const Inverse& c : kInverse) {
        const std::string a = Show(c.x);
        check("asinf", a, f.asin(c.x), c.asin);
        check("acosf", a, f.acos(c.x), c.acos);
        rounded("asin", a, std::asin(double(c.x)), c.asin);
        rounded("acos", a, std::acos(double(c.x)), c.acos);
    }
    // Gathers what differs between the one-argument functions so that one loop serves them. The
    // table is held by reference, which is sound because the tables are namespace variables that
    // outlive the loop.
    struct Named {
        const char* name;
        const std::vector<Unary>& cases;
        float (*fn)(float);
        double (*exact)(double);
    };
    // The lambdas settle which overload of std::atan and the others is meant: their double
    // parameter selects the double one, and having no captures they convert to plain function
    // pointers.
    for (const Named& n : {Named{"atanf", kAtan, f.atan, [](double x) { return std::atan(x); }},
                           Named{"expf", kExp, f.exp, [](double x) { return std::exp(x); }},
                           Named{"logf", kLog, f.log, [](double x) { return std::log(x); }}})
        for (const Unary& c : n.cases) {
            check(n.name, Show(c.x), n.fn(c.x), c.expected);
            rounded(n.name, Show(c.x), n.exact(double(c.x)), c.expected);
        }
    for (const Binary& c : kAtan2) {
        // Both arguments go into the text in call order, so a fault line reads like the call that
        // failed.
        const std::string a = Show(c.x) + ", " + Show(c.y);
        check("atan2f", a, f.atan2(c.x, c.y), c.expected);
        rounded("atan2", a, std::atan2(double(c.x), double(c.y)), c.expected);
    }
    for (const Binary& c : kPow) {
        const std::string a = Show(c.x) + ", " + Show(c.y);
        check("powf", a, f.pow(c.x, c.y), c.expected);
        rounded("pow", a, std::pow(double(c.x), double(c.y)), c.expected);
    }
    for (const Binary& c : kHypot) {
        const std::string a = Show(c.x) + ", " + Show(c.y);
        check("hypotf", a, f.hypot(c.x, c.y), c.expected);
        rounded("hypot", a, std::hypot(double(c.x), double(c.y)), c.expected);
    }
    return out;
}

// Faults and this sum each name the tables one by one, so a new table needs a loop there and a
// term here.
inline size_t CaseCount() {
    return kTrig.size() + kInverse.size() + kAtan.size() + kExp.size() + kLog.size() +
           kAtan2.size() + kPow.size() + kHypot.size();
}

}  // namespace float_maths_cases
