// A material: how a surface is shaded. Materials are shared assets: every renderer that names
// the same file draws with the same Material, so changing a shared material changes them all;
// a renderer's `material()` makes the renderer its own copy first (wet ground, a scrolling
// texture on one prop). Properties are by name, as the shaders read them: floats "_Metallic"
// and "_Glossiness", the keyword "_EMISSION" with the colour "_EmissionColor", texture offsets
// by texture property ("_MainTex"), and the int "_Cull" (0 draws both faces, as a model's
// double-sided material; otherwise only the front).
//
// Scene files name a material asset, {"asset": "materials/wet.json"}, or write one inline:
//   {"shader": "Lit", "color": [0.5, 0.4, 0.3], "mainTexture": {"asset": "textures/mud.png"},
//    "floats": {"_Metallic": 0.2}, "ints": {}, "keywords": ["_EMISSION"],
//    "colors": {"_EmissionColor": [1, 0.8, 0.2]}, "offsets": {"_MainTex": [0, 0.5]}}
#pragma once

#include <glm/vec2.hpp>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Fields.h"
#include "engine/core/World.h"

namespace engine {

enum class ShaderKind { Lit, Unlit, Transparent };
const char* ShaderKindName(ShaderKind k);

// A texture decoded in memory (a model's embedded image): RGBA, the top row first.
struct TextureImage {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

// The largest texture file the renderer reads, and the largest side it decodes.
inline constexpr size_t kMaxTextureFileBytes = 64u << 20;
inline constexpr int kMaxTextureFileSide = 8192;

// Decodes a texture file's bytes (PNG or JPEG) as the renderer does: a PNG passes the
// structure check first, the size comes from the header before any pixel is decoded, and a
// side over kMaxTextureFileSide is refused. False with the reason in `why` (not null).
bool DecodeTexture(std::span<const uint8_t> bytes, TextureImage* out, std::string* why);

class Material {
  public:
    Material() = default;
    explicit Material(ShaderKind shader, Color color = {}) : shader(shader), color(color) {}

    std::string name;
    ShaderKind shader = ShaderKind::Lit;
    Color color;              // "_Color": the base colour (alpha blends Transparent)
    std::string mainTexture;  // resolved image path; empty for plain colour
    // A texture already in memory, drawn instead of reading `mainTexture`, which then names
    // it (a model's path and image number) so alike materials still share their calls.
    std::shared_ptr<const TextureImage> mainImage;
    // The glow's own texture (a model's emissive texture), named and held as the main one;
    // empty: the emission is tinted by the main texture.
    std::string emissionTexture;
    std::shared_ptr<const TextureImage> emissionImage;

    // Properties never set read as 0 (or the default given).
    void SetFloat(std::string_view property, float value);
    float GetFloat(std::string_view property, float defaultValue = 0.f) const;
    void SetInt(std::string_view property, int value);
    int GetInt(std::string_view property, int defaultValue = 0) const;
    bool HasProperty(std::string_view property) const;
    // Named colours; "_Color" is the base colour.
    void SetColor(std::string_view property, Color value);
    Color GetColor(std::string_view property) const;

    void EnableKeyword(std::string_view keyword);
    void DisableKeyword(std::string_view keyword);
    bool IsKeywordEnabled(std::string_view keyword) const;

    void SetTextureOffset(std::string_view property, glm::vec2 offset);
    glm::vec2 GetTextureOffset(std::string_view property) const;

    // Reads the inline form; faults go to `fault` (one per bad entry), the rest still loads.
    // `resolve` turns a {"asset": path} texture into a full path; null leaves it unresolved.
    void ReadJson(const nlohmann::json& j, const std::function<void(std::string_view)>& fault,
                  const std::function<bool(const nlohmann::json&, std::string*)>& resolve);

  private:
    std::map<std::string, float, std::less<>> floats_;
    std::map<std::string, int, std::less<>> ints_;
    std::map<std::string, Color, std::less<>> colors_;
    std::map<std::string, glm::vec2, std::less<>> offsets_;
    std::set<std::string, std::less<>> keywords_;
};

using MaterialRef = std::shared_ptr<Material>;

// What a canvas element without a material of its own draws with: unlit white, tinted by the
// element's colour, with the canvas's usual depth test (none on the screen, less-or-equal in
// the world). Copy it to give an element a material of its own.
const Material& DefaultUiMaterial();

// The world's loaded material assets, so every reference to a file shares one Material.
class MaterialLibrary : public Subsystem {
  public:
    using Subsystem::Subsystem;
    // The material of a file under the asset folder (cached); null after a log line when
    // the file is missing or is not a material.
    MaterialRef Load(std::string_view relativePath);
    // The same by an already resolved full path; faults reported through `fault`.
    MaterialRef LoadResolved(const std::string& fullPath,
                             const std::function<void(std::string_view)>& fault);
    void SceneLoading(const nlohmann::json&) override { cache_.clear(); }

  private:
    std::map<std::string, MaterialRef, std::less<>> cache_;
};

template <>
struct FieldTraits<MaterialRef> {
    static const char* Kind() { return "a material {\"asset\": path} or an inline material"; }
    static void Read(const nlohmann::json& j, MaterialRef& f, FieldReader& r);
};

}  // namespace engine
