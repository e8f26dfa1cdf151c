// Reads an enum written by name in a scene file ("Directional", "Box"). Internal to the module.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>

#include "engine/core/Fields.h"

namespace engine::render_detail {

template <class E>
void ReadNamed(const nlohmann::json& j, E& f, FieldReader& r,
               std::initializer_list<std::pair<const char*, E>> names) {
    if (j.is_string()) {
        for (auto& [n, v] : names)
            if (j.get<std::string>() == n) {
                f = v;
                return;
            }
    }
    std::string all;
    for (auto& [n, v] : names) all += std::string(all.empty() ? "" : ", ") + "\"" + n + "\"";
    r.Fault("expected one of " + all + ", found " +
            (j.is_string() ? "\"" + j.get<std::string>() + "\"" : JsonKindName(j)));
}

}  // namespace engine::render_detail
