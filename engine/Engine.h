// The engine as one piece: registers every engine component type so scene files can name
// them, and connects the modules that do not know each other (the headset's gaze pointer
// casts into the physics scene). The game, the tools, the fuzz targets, the tests and the
// benchmarks start a world through these two calls.
#pragma once

namespace engine {

class TypeRegistry;
class World;

// Every engine component type, under its class name.
void RegisterEngineTypes(TypeRegistry& types);

// Makes the services a world needs from its first frame and joins the modules. Call once per
// world, before its first frame.
void ConnectEngine(World& world);

}  // namespace engine
