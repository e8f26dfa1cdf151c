// Scene and template files: JSON objects with names, tags, layers, transforms, components
// and children, bound to the type registry. The format is described in assets/README.md.
// Every fault reads "file:object-path:field: what is wrong"; a broken file is reported and
// never half-built.
#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/Json.h"

namespace engine {

class World;
class GameObject;
class Transform;
struct Template;
class TypeRegistry;
class Assets;

// Checks a scene (*.scene.json) or template file without building anything.
std::vector<std::string> CheckFile(const std::string& path, TypeRegistry& types, Assets& assets);

// The same for a file already read (path names it in the faults). Touches no world, so a
// loading screen's worker thread checks the next scene with it while the frames go on.
std::vector<std::string> CheckJson(const std::string& path, const nlohmann::json& file,
                                   TypeRegistry& types, Assets& assets);

// Builds a scene file's objects into the world; false, with its faults, when it is broken.
bool BuildSceneFile(World& world, const std::string& path, nlohmann::json* settings,
                    std::vector<std::string>* faults);

// Builds a scene file that was read (and checked) before.
bool BuildSceneJson(World& world, const std::string& path, const nlohmann::json& file,
                    std::vector<std::string>* faults);

// Clones a checked template; null with faults when it cannot be built.
GameObject* BuildTemplate(World& world, const Template& t, glm::vec3 position, glm::quat rotation,
                          Transform* parent, std::vector<std::string>* faults);

// Reads and expands a template file (nested templates, overrides) and checks its fields.
Template ReadTemplate(const std::string& name, const std::string& path, TypeRegistry& types,
                      Assets& assets);

}  // namespace engine
