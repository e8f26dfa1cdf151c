/*
 * Reads a number in the type the caller wants, converting when it was stored as the other; a float
 * read as an integer loses its fraction, so 2.9 gives 2.
 */
#include "engine/core/Settings.h"

namespace engine {

int MemorySettings::GetInt(std::string_view key, int defaultValue) {
    auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    if (auto* i = std::get_if<int>(&it->second)) return *i;
    return int(std::get<float>(it->second));
}

float MemorySettings::GetFloat(std::string_view key, float defaultValue) {
    auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    if (auto* f = std::get_if<float>(&it->second)) return *f;
    return float(std::get<int>(it->second));
}

}  // namespace engine
