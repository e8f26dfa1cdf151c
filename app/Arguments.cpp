/*
 * Turns option text into range-checked numbers. Each parser returns an empty string on success and
 * otherwise a message naming the option, the accepted range and the text it got. The output is
 * written only on success, so a caller's earlier value survives a refusal. Whole numbers and sizes
 * share one digit reader; seconds go through strtod behind a character filter.
 */
#include "app/Arguments.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace app {

namespace {

std::string Problem(const std::string& option, const std::string& expected,
                    const std::string& text) {
    return option + ": expected " + expected + ", got \"" + text + "\"";
}

std::string Number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// Digits only, at most 20 of them, that fit 64 bits.
bool Digits(const std::string& text, uint64_t* out) {
    if (text.empty() || text.size() > 20) return false;
    uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        const uint64_t d = uint64_t(c - '0');
        // Tested before multiplying, since unsigned overflow would wrap silently. With v =
        // 1844674407370955161, a next digit of 5 just fits, while 6 lowers the limit to
        // 1844674407370955160 and is refused.
        if (v > (UINT64_MAX - d) / 10) return false;
        v = v * 10 + d;
    }
    *out = v;
    return true;
}

}  // namespace

std::string ParseWhole(const std::string& option, const std::string& text, uint64_t lo, uint64_t hi,
                       uint64_t* out) {
    uint64_t v = 0;
    if (!Digits(text, &v) || v < lo || v > hi)
        return Problem(option,
                       "a whole number from " + std::to_string(lo) + " to " + std::to_string(hi),
                       text);
    *out = v;
    return "";
}

std::string ParseSeconds(const std::string& option, const std::string& text, double lo, double hi,
                         double* out) {
    const std::string expected = "a number of seconds from " + Number(lo) + " to " + Number(hi);
    // Plain decimal notation only: strtod would also take "nan", "inf", hex and spaces.
    if (text.empty()) return Problem(option, expected, text);
    for (char c : text)
        if (!((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '-' || c == '+'))
            return Problem(option, expected, text);
    // strtod sets errno on a range error but never clears it, so an old value would look like a
    // failure.
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // The end check refuses text the filter lets through but strtod reads only in part, such as
    // "1e" or "1-2".
    if (errno != 0 || end != text.c_str() + text.size() || !std::isfinite(v) || v < lo || v > hi)
        return Problem(option, expected, text);
    *out = v;
    return "";
}

std::string ParseSize(const std::string& option, const std::string& text, int lo, int hi, int* w,
                      int* h) {
    const std::string expected = "WIDTHxHEIGHT, each from " + std::to_string(lo) + " to " +
                                 std::to_string(hi) + ", such as 1280x720";
    const size_t x = text.find('x');
    uint64_t a = 0, b = 0;
    // Splits at the first x, so "1280x720x2" fails on "720x2". The range is checked in 64 bits
    // before narrowing, or 4294967312 would become 16; lo must not be negative, as the cast would
    // make it huge.
    if (x == std::string::npos || !Digits(text.substr(0, x), &a) ||
        !Digits(text.substr(x + 1), &b) || a < uint64_t(lo) || a > uint64_t(hi) ||
        b < uint64_t(lo) || b > uint64_t(hi))
        return Problem(option, expected, text);
    *w = int(a);
    *h = int(b);
    return "";
}

}  // namespace app
