/*
 * Turns a scene's "render" block into fog, ambient light and sky colours. The constructor and
 * SceneLoading both pass the block to Apply, which overwrites just the entries it finds.
 * SceneLoading therefore resets the fields first, or values from the previous scene would stay.
 */
#include "engine/render/RenderSettings.h"

namespace engine {

namespace {

bool ReadColor(const nlohmann::json& j, Color* c) {
    // Shape and element types are checked before *c is written, so a refused value leaves the old
    // colour whole. Three numbers give an alpha of 1.
    if (!j.is_array() || (j.size() != 3 && j.size() != 4)) return false;
    for (auto& v : j)
        if (!v.is_number()) return false;
    *c = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>(),
          j.size() == 4 ? j[3].get<float>() : 1.f};
    return true;
}

}  // namespace

RenderSettings::RenderSettings(World& world) : Subsystem(world) {
    const nlohmann::json& settings = world.sceneSettings();
    if (settings.is_object() && settings.contains("render")) Apply(settings["render"]);
}

void RenderSettings::SceneLoading(const nlohmann::json& settings) {
    // The Defaults constructor leaves the members at their in-class values; the public one would
    // apply the world's scene settings to them.
    RenderSettings defaults(world(), Defaults{});
    fog = defaults.fog;
    fogColor = defaults.fogColor;
    fogDensity = defaults.fogDensity;
    ambientLight = defaults.ambientLight;
    skybox = defaults.skybox;
    if (settings.is_object() && settings.contains("render")) Apply(settings["render"]);
}

void RenderSettings::Apply(const nlohmann::json& block) {
    if (!block.is_object()) {
        world().log().Write("render settings: expected an object");
        return;
    }
    for (auto& [key, v] : block.items()) {
        bool ok = true;
        // The comma expression assigns after the type test passes and yields true, so "fog": false
        // is stored and not reported as a bad value.
        if (key == "fog")
            ok = v.is_boolean() && ((fog = v.get<bool>()), true);
        else if (key == "fogDensity")
            ok = v.is_number() && ((fogDensity = v.get<float>()), true);
        else if (key == "fogColor")
            ok = ReadColor(v, &fogColor);
        else if (key == "ambientLight")
            ok = ReadColor(v, &ambientLight);
        else if (key == "skyTop")
            ok = ReadColor(v, &skybox.top);
        else if (key == "skyHorizon")
            ok = ReadColor(v, &skybox.horizon);
        else if (key == "skyGround")
            ok = ReadColor(v, &skybox.ground);
        else {
            world().log().Write("render settings: unknown entry \"" + key + "\"");
            continue;
        }
        if (!ok) world().log().Write("render settings: bad value for \"" + key + "\"");
    }
}

}  // namespace engine
