// The command line's values, each read as its own type with its own range. A value is taken
// whole or refused: "12abc", "nan", "1e-50" seconds and "4294967312x16" are all refused, and
// the problem names the option ("--frames: expected a whole number from 0 to 2147483647,
// got \"4294967296\"").
#pragma once

#include <cstdint>
#include <string>

namespace app {

// A whole decimal number from lo to hi (digits only: no sign, no spaces, no fraction).
std::string ParseWhole(const std::string& option, const std::string& text, uint64_t lo, uint64_t hi,
                       uint64_t* out);
// A finite decimal number of seconds from lo to hi.
std::string ParseSeconds(const std::string& option, const std::string& text, double lo, double hi,
                         double* out);
// WIDTHxHEIGHT, each a whole number from lo to hi.
std::string ParseSize(const std::string& option, const std::string& text, int lo, int hi, int* w,
                      int* h);

}  // namespace app
