/*
 * Turns texture bytes into RGBA pixels and JSON into materials, and caches file materials so that
 * users of one path share one object. Material JSON arrives through a scene field, which holds an
 * inline material or names a file, or through a relative path. Both file routes meet in the
 * library's cache, and inline and file forms go through the same reader. That reader hands
 * problems to a callback and carries on, so each caller decides where they are reported.
 */
#include "engine/render/Material.h"

#include <stb_image.h>

#include "engine/core/Json.h"
#include "engine/core/PngCheck.h"

namespace engine {

bool DecodeTexture(std::span<const uint8_t> bytes, TextureImage* out, std::string* why) {
    auto fail = [why](std::string reason) {
        *why = std::move(reason);
        return false;
    };
    // Must precede the cast to int: the limit of 67,108,864 bytes fits an int, while an unchecked
    // size might not.
    if (bytes.size() > kMaxTextureFileBytes) return fail("larger than its limit");
    const int size = int(bytes.size());
    int w = 0, h = 0, n = 0;
    if (const char* problem = PngProblem(bytes)) return fail(problem);
    if (!stbi_info_from_memory(bytes.data(), size, &w, &h, &n))
        return fail(stbi_failure_reason() ? stbi_failure_reason() : "not an image");
    if (w <= 0 || h <= 0 || w > kMaxTextureFileSide || h > kMaxTextureFileSide)
        return fail("larger than " + std::to_string(kMaxTextureFileSide) + " pixels a side");
    // The final 4 asks for four channels whatever the file holds; n still receives the file's own
    // count, so the copy below multiplies by 4 and not by n.
    stbi_uc* pixels = stbi_load_from_memory(bytes.data(), size, &w, &h, &n, 4);
    if (!pixels) return fail(stbi_failure_reason() ? stbi_failure_reason() : "unknown");
    // The output is first touched here, so a failed decode leaves the caller's image as it was. At
    // the largest size, 8192 by 8192, the copy takes 268,435,456 bytes.
    out->width = w;
    out->height = h;
    out->rgba.assign(pixels, pixels + size_t(w) * size_t(h) * 4);
    stbi_image_free(pixels);
    return true;
}

const char* ShaderKindName(ShaderKind k) {
    switch (k) {
        case ShaderKind::Lit:
            return "Lit";
        case ShaderKind::Unlit:
            return "Unlit";
        case ShaderKind::Transparent:
            return "Transparent";
    }
    // Reached only by a value outside the enum; a new kind needs its own case above.
    return "?";
}

const Material& DefaultUiMaterial() {
    // Built by the first call and shared by every later one. The lambda is there because the name
    // has to be set after construction, while the result stays const.
    static const Material m = [] {
        Material ui(ShaderKind::Unlit, Color{1, 1, 1, 1});
        ui.name = "Default UI Material";
        return ui;
    }();
    return m;
}

namespace {

// Sets a property's value; only a property set for the first time makes a key, so a behaviour
// that sets one every frame allocates nothing.
template <class Map, class T>
void Put(Map& map, std::string_view property, const T& value) {
    // The maps compare with std::less<>, so this lookup takes the view as it is and needs no
    // temporary string.
    if (auto it = map.find(property); it != map.end())
        it->second = value;
    else
        map.emplace(std::string(property), value);
}

}  // namespace

void Material::SetFloat(std::string_view property, float value) {
    Put(floats_, property, value);
}

float Material::GetFloat(std::string_view property, float defaultValue) const {
    auto it = floats_.find(property);
    return it == floats_.end() ? defaultValue : it->second;
}

// Ints and floats live in separate maps: a value set here is not seen by GetFloat under the same
// name.
void Material::SetInt(std::string_view property, int value) {
    Put(ints_, property, value);
}

int Material::GetInt(std::string_view property, int defaultValue) const {
    auto it = ints_.find(property);
    return it == ints_.end() ? defaultValue : it->second;
}

bool Material::HasProperty(std::string_view property) const {
    // The base colour and main texture are members that exist in every material, so they count as
    // present even when unset. Keywords are not looked at.
    return property == "_Color" || property == "_MainTex" || floats_.count(property) ||
           ints_.count(property) || colors_.count(property) || offsets_.count(property);
}

void Material::SetColor(std::string_view property, Color value) {
    if (property == "_Color")
        color = value;
    else
        Put(colors_, property, value);
}

Color Material::GetColor(std::string_view property) const {
    if (property == "_Color") return color;
    auto it = colors_.find(property);
    // A colour that was never set reads as black with zero alpha, not as the white of a default
    // tint.
    return it == colors_.end() ? Color{0, 0, 0, 0} : it->second;
}

void Material::EnableKeyword(std::string_view keyword) {
    if (keywords_.find(keyword) == keywords_.end()) keywords_.emplace(keyword);
}

void Material::DisableKeyword(std::string_view keyword) {
    if (auto it = keywords_.find(keyword); it != keywords_.end()) keywords_.erase(it);
}

bool Material::IsKeywordEnabled(std::string_view keyword) const {
    return keywords_.count(keyword) > 0;
}

void Material::SetTextureOffset(std::string_view property, glm::vec2 offset) {
    Put(offsets_, property, offset);
}

glm::vec2 Material::GetTextureOffset(std::string_view property) const {
    auto it = offsets_.find(property);
    return it == offsets_.end() ? glm::vec2(0.f) : it->second;
}

namespace {

// Checks every element before writing, so a rejected array leaves the target colour alone. Three
// numbers get alpha 1: [0.5, 0.4, 0.3] becomes (0.5, 0.4, 0.3, 1). Values are not clamped.
bool ReadColorJson(const nlohmann::json& j, Color* c) {
    if (!j.is_array() || (j.size() != 3 && j.size() != 4)) return false;
    for (auto& v : j)
        if (!v.is_number()) return false;
    *c = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>(),
          j.size() == 4 ? j[3].get<float>() : 1.f};
    return true;
}

bool ReadVec2Json(const nlohmann::json& j, glm::vec2* v) {
    if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number()) return false;
    *v = {j[0].get<float>(), j[1].get<float>()};
    return true;
}

}  // namespace

// Writes over the material's present state: entries missing from the JSON keep their values. A
// known key with the wrong kind of value can fall through to the last branch, so {"floats": 3} is
// reported as an unknown entry. Keys come in sorted order, so "_Color" inside "colors" is applied
// after "color" and wins.
void Material::ReadJson(const nlohmann::json& j, const std::function<void(std::string_view)>& fault,
                        const std::function<bool(const nlohmann::json&, std::string*)>& resolve) {
    if (!j.is_object()) {
        fault("expected a material object, found " + JsonKindName(j));
        return;
    }
    for (auto& [key, v] : j.items()) {
        if (key == "name" && v.is_string()) {
            name = v.get<std::string>();
        } else if (key == "shader") {
            // A value that is not a string becomes an empty one, which matches no kind and so ends
            // in the same fault as a misspelt name.
            std::string s = v.is_string() ? v.get<std::string>() : "";
            if (s == "Lit")
                shader = ShaderKind::Lit;
            else if (s == "Unlit")
                shader = ShaderKind::Unlit;
            else if (s == "Transparent")
                shader = ShaderKind::Transparent;
            else
                fault("shader: expected \"Lit\", \"Unlit\" or \"Transparent\"");
        } else if (key == "color") {
            if (!ReadColorJson(v, &color)) fault("color: expected [r, g, b] or [r, g, b, a]");
        } else if (key == "mainTexture") {
            std::string path;
            // Without a resolver the entry is dropped unread. When a resolver fails, the old path
            // stays and no fault is raised here; reporting is the resolver's job.
            if (!resolve)
                mainTexture.clear();
            else if (resolve(v, &path))
                mainTexture = path;
        } else if (key == "floats" && v.is_object()) {
            for (auto& [p, x] : v.items())
                if (x.is_number())
                    SetFloat(p, x.get<float>());
                else
                    fault("floats." + p + ": expected a number");
        } else if (key == "ints" && v.is_object()) {
            for (auto& [p, x] : v.items())
                if (x.is_number_integer())
                    SetInt(p, x.get<int>());
                else
                    fault("ints." + p + ": expected an integer");
        } else if (key == "colors" && v.is_object()) {
            for (auto& [p, x] : v.items()) {
                Color c;
                if (ReadColorJson(x, &c))
                    SetColor(p, c);
                else
                    fault("colors." + p + ": expected [r, g, b] or [r, g, b, a]");
            }
        } else if (key == "offsets" && v.is_object()) {
            for (auto& [p, x] : v.items()) {
                glm::vec2 o;
                if (ReadVec2Json(x, &o))
                    SetTextureOffset(p, o);
                else
                    fault("offsets." + p + ": expected [x, y]");
            }
        } else if (key == "keywords" && v.is_array()) {
            for (auto& k : v)
                if (k.is_string())
                    EnableKeyword(k.get<std::string>());
                else
                    fault("keywords: expected strings");
        } else {
            fault("unknown material entry \"" + key + "\"");
        }
    }
}

MaterialRef MaterialLibrary::LoadResolved(const std::string& fullPath,
                                          const std::function<void(std::string_view)>& fault) {
    // A hit skips the file altogether, so faults found by the first load are not reported again.
    if (auto it = cache_.find(fullPath); it != cache_.end()) return it->second;
    nlohmann::json j;
    std::string why;
    if (!ReadJsonFile(fullPath, &j, &why)) {
        fault(why);
        // A failed read is not cached, so the next request tries the file again.
        return nullptr;
    }
    auto m = std::make_shared<Material>();
    Assets& assets = world().assets();
    m->ReadJson(j, fault, [&](const nlohmann::json& v, std::string* out) {
        std::string why;
        if (!v.is_object() || !v.contains("asset") || !v["asset"].is_string()) {
            fault("mainTexture: expected {\"asset\": path}");
            return false;
        }
        if (!assets.Resolve(v["asset"].get<std::string>(), out, &why)) {
            fault("mainTexture: " + why);
            return false;
        }
        return true;
    });
    // Cached even if some entries had faults; those keep their defaults until the cache is cleared
    // and the file is read again.
    cache_.emplace(fullPath, m);
    return m;
}

MaterialRef MaterialLibrary::Load(std::string_view relativePath) {
    std::string full, why;
    if (!world().assets().Resolve(relativePath, &full, &why)) {
        world().log().Write("material " + std::string(relativePath) + ": " + why);
        return nullptr;
    }
    // Going through the full path makes this share its cache entries with materials named by scene
    // fields. The log lines carry the relative path the caller gave.
    return LoadResolved(full, [&](std::string_view what) {
        world().log().Write("material " + std::string(relativePath) + ": " + std::string(what));
    });
}

void FieldTraits<MaterialRef>::Read(const nlohmann::json& j, MaterialRef& f, FieldReader& r) {
    if (j.is_null()) {
        f = nullptr;
        return;
    }
    auto fault = [&](std::string_view what) { r.Fault(what); };
    // The "asset" key alone selects the file form; other keys beside it are ignored here.
    if (j.is_object() && j.contains("asset")) {
        std::string full;
        if (!ReadAssetPath(j, &full, r)) return;
        World* w = r.world();
        if (!w) {  // check mode: the file must still parse as a material
            nlohmann::json m;
            std::string why;
            if (!ReadJsonFile(full, &m, &why)) {
                r.Fault(why);
                return;
            }
            // A throwaway material: parsing it only brings out the faults, and the field itself is
            // left unchanged. The null resolver means its texture path is not looked up.
            Material probe;
            probe.ReadJson(m, fault, nullptr);
            return;
        }
        // Becomes null if the file could not be read, replacing whatever the field held.
        f = w->Service<MaterialLibrary>().LoadResolved(full, fault);
        return;
    }
    // Each inline material is a new object outside the library, so two identical inline blocks are
    // not shared and changing one leaves the other alone.
    auto m = std::make_shared<Material>();
    m->ReadJson(j, fault, [&](const nlohmann::json& v, std::string* out) {
        return ReadAssetPath(v, out, r);
    });
    f = std::move(m);
}

}  // namespace engine
