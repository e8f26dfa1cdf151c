// Joins the engine's modules for the game: registers every engine component type so scene
// files can name them, and connects the modules that do not know each other (the headset's
// gaze pointer casts into the physics scene).
#pragma once

namespace engine {
class TypeRegistry;
class World;
}  // namespace engine

namespace game {

void RegisterEngineTypes(engine::TypeRegistry& types);

// Call once per world, before its first frame.
void ConnectEngine(engine::World& world);

}  // namespace game
