// Reads an enumeration of the user interface from its name in a scene file ("Filled",
// "WorldSpace"), so the files read as the editor shows them; a number is accepted too.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>

#include "engine/core/Fields.h"

namespace engine {

template <class E>
void ReadNamedEnum(const nlohmann::json& j, E& f, FieldReader& r,
                   std::initializer_list<std::pair<const char*, E>> names) {
    if (j.is_number_integer()) {
        const int64_t v = j.get<int64_t>();  // the whole value: 2^32 must not read as 0
        if (v >= 0 && uint64_t(v) < names.size()) {
            f = E(v);
            return;
        }
    } else if (j.is_string()) {
        for (auto& [name, value] : names)
            if (j.get<std::string>() == name) {
                f = value;
                return;
            }
    }
    std::string known;
    for (auto& [name, value] : names) known += std::string(known.empty() ? "" : ", ") + name;
    r.Fault("expected one of " + known + ", found " + j.dump());
}

}  // namespace engine
