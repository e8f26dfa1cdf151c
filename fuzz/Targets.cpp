#include "fuzz/Targets.h"

#include <cstring>
#include <memory>
#include <span>

#include "engine/Engine.h"
#include "engine/anim/AnimationClip.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Json.h"
#include "engine/core/SceneFile.h"
#include "engine/core/World.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshCache.h"
#include "engine/render/FontAtlas.h"
#include "engine/render/Model.h"
#include "engine/terrain/Terrain.h"

namespace fuzz {

namespace {

std::span<const uint8_t> Bytes(const uint8_t* data, size_t size) {
    return {data, size};
}

std::string_view Text(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// One world with every type of the engine, reading templates and assets from the shipped
// folder; it checks only, so nothing in it changes between inputs. The game's own behaviours
// are left out (so the fuzzer builds without them, in CI's time): their fields are read by the
// same engine readers as the engine's, and their names are only unknown types here.
engine::World& CheckWorld() {
    static engine::World* world = [] {
        auto* w = new engine::World;
        engine::RegisterEngineTypes(w->types());
        w->assets().SetRoot(DEADGAZE_ASSETS_DIR);
        return w;
    }();
    return *world;
}

}  // namespace

int SceneFile(const uint8_t* data, size_t size) {
    nlohmann::json j;
    std::string error;
    if (!engine::ParseJson(Text(data, size), "fuzz", &j, &error)) return 0;
    engine::World& w = CheckWorld();
    engine::CheckJson("fuzz.scene.json", j, w.types(), w.assets());  // as a scene
    engine::CheckJson("fuzz.json", j, w.types(), w.assets());        // as a template
    // What the game does with a value it keeps: copies it, compares it, writes it out.
    nlohmann::json copy = j;
    (void)(copy == j);
    (void)copy.dump();
    return 0;
}

int ClipFile(const uint8_t* data, size_t size) {
    nlohmann::json j;
    std::string error;
    if (!engine::ParseJson(Text(data, size), "fuzz", &j, &error)) return 0;
    engine::AnimationClip clip;
    if (engine::ParseAnimationClip(j, "fuzz", &clip, &error))
        for (auto& bone : clip.bones) {
            if (!bone.position.empty()) engine::SampleKeys(bone.position, clip.length / 2);
            if (!bone.rotation.empty()) engine::SampleKeys(bone.rotation, clip.length / 2);
        }
    return 0;
}

int WavFile(const uint8_t* data, size_t size) {
    engine::AudioClip clip;
    std::string error;
    engine::DecodeWav(Bytes(data, size), &clip, &error);
    return 0;
}

int OggFile(const uint8_t* data, size_t size) {
    engine::AudioClip clip;
    std::string error;
    engine::DecodeOggVorbis(Bytes(data, size), &clip, &error);
    return 0;
}

int HeightmapFile(const uint8_t* data, size_t size) {
    int w = 0, h = 0;
    std::vector<float> heights;
    std::string error;
    engine::DecodeHeightmap(Bytes(data, size), &w, &h, &heights, &error);
    return 0;
}

int NavCacheFile(const uint8_t* data, size_t size) {
    std::string why;
    glm::vec3 p;
    {
        // As the cache and the shipped meshes are read, whatever key the file names.
        engine::NavMesh mesh;
        if (engine::ParseNavMeshFile(Bytes(data, size), nullptr, mesh, nullptr, &why) ==
            engine::NavMeshFileResult::Loaded)
            mesh.Nearest({3, 0, 3}, {2, 2, 2}, &p);
    }
    // The mesh's own reader, as if the checksum had matched.
    const size_t header = 32;
    if (size > header) {
        engine::NavMesh mesh;
        std::vector<uint8_t> payload(data + header, data + size);
        if (mesh.Load(payload, &why)) mesh.Nearest({3, 0, 3}, {2, 2, 2}, &p);
    }
    return 0;
}

int FontFile(const uint8_t* data, size_t size) {
    engine::FontAtlas atlas;
    std::string error;
    engine::BakeFontAtlas(Bytes(data, size), 48.f, 1024, 32, 224, &atlas, &error);
    return 0;
}

int ModelFile(const uint8_t* data, size_t size) {
    engine::Model model;
    std::string error;
    engine::ReadModel(Bytes(data, size), "fuzz.glb", &model, &error);
    return 0;
}

const std::vector<Target>& Targets() {
    static const std::vector<Target> targets = {
        {"scene", SceneFile}, {"clip", ClipFile},           {"wav", WavFile},
        {"ogg", OggFile},     {"heightmap", HeightmapFile}, {"navcache", NavCacheFile},
        {"font", FontFile},   {"model", ModelFile},
    };
    return targets;
}

}  // namespace fuzz
