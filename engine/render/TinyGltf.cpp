// The glTF reader's implementation, compiled once, against the system's stb and JSON headers.
// It reads only from memory: the game hands it a model's bytes through the safe file reader.
#include <fstream>  // its writer's file functions need it even when they go unused

#define TINYGLTF_IMPLEMENTATION
#include <tiny_gltf.h>
