// A picture for an image or a raw image: an image file of the asset folder, written in scene
// files as {"asset": "ui/ring.png"}. The handle keeps the resolved path; the renderer loads
// and caches the pixels, so the user interface state stays plain.
#pragma once

#include <string>

#include "engine/core/Fields.h"

namespace engine {

struct Sprite {
    std::string path;  // resolved under the asset folder; empty for none
    explicit operator bool() const { return !path.empty(); }
    bool operator==(const Sprite&) const = default;
};

template <>
struct FieldTraits<Sprite> {
    static const char* Kind() { return "an image asset {\"asset\": path}"; }
    static void Read(const nlohmann::json& j, Sprite& f, FieldReader& r) {
        std::string path;
        if (ReadAssetPath(j, &path, r)) f.path = std::move(path);
    }
};

}  // namespace engine
