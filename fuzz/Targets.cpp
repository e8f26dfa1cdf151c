#include "fuzz/Targets.h"

#include <zlib.h>

#include <cstring>
#include <memory>
#include <span>

#include "engine/Engine.h"
#include "engine/anim/AnimationClip.h"
#include "engine/audio/AudioClip.h"
#include "engine/bundles/BundleFile.h"
#include "engine/bundles/Bundles.h"
#include "engine/bundles/Sha256.h"
#include "engine/core/Json.h"
#include "engine/core/SceneFile.h"
#include "engine/core/World.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshCache.h"
#include "engine/render/FontAtlas.h"
#include "engine/render/Material.h"
#include "engine/render/Model.h"
#include "engine/render/RenderTypes.h"
#include "engine/replay/Recording.h"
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

namespace {

// The component types the game lets a downloaded bundle hold: the engine's and the panel's.
const engine::BundleRules& GameBundleRules() {
    static const engine::BundleRules rules = [] {
        engine::World w;
        engine::Bundles& bundles = w.Service<engine::Bundles>();
        bundles.AllowComponentType("MoreGames");
        engine::BundleRules r;
        r.componentTypes = bundles.allowedTypes();
        return r;
    }();
    return rules;
}

uint32_t U32(std::string_view b, size_t at) {
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 |
           uint32_t(uint8_t(b[at + 2])) << 16 | uint32_t(uint8_t(b[at + 3])) << 24;
}

// The same bundle with each entry's hash set to that of the bytes its size takes; false when
// the header or manifest is too broken to say where the entries lie.
bool Rehashed(std::string_view bytes, std::string* out) {
    const size_t header = 16;
    if (bytes.size() < header) return false;
    const uint32_t length = U32(bytes, 12);
    if (length > bytes.size() - header) return false;
    nlohmann::json manifest;
    std::string error;
    if (!engine::ParseJson(bytes.substr(header, length), "fuzz", &manifest, &error) ||
        !manifest.is_object() || !manifest.contains("entries") || !manifest["entries"].is_array())
        return false;
    size_t at = header + length;
    for (nlohmann::json& e : manifest["entries"]) {
        if (!e.is_object() || !e.contains("size") || !e["size"].is_number_unsigned()) return false;
        const uint64_t size = e["size"].get<uint64_t>();
        if (size > bytes.size() - at) return false;
        e["sha256"] = engine::Sha256Hex(bytes.substr(at, size_t(size)));
        at += size_t(size);
    }
    const std::string text = manifest.dump();
    out->assign(bytes.substr(0, 12));
    for (int k = 0; k < 4; ++k) out->push_back(char(uint8_t(text.size() >> (8 * k))));
    *out += text;
    out->append(bytes.substr(header + length));
    return true;
}

void ReadRecording(std::string_view bytes) {
    engine::Recording recording;
    std::string error;
    if (!engine::Recording::Parse(bytes, &recording, &error)) return;
    engine::Recording::Cursor cursor(recording);
    engine::RecordedFrame frame;
    while (cursor.Next(&frame)) {
    }
}

}  // namespace

int BundleFile(const uint8_t* data, size_t size) {
    const std::string_view bytes = Text(data, size);
    engine::BundleContents contents;
    std::string error;
    engine::ReadBundle(bytes, GameBundleRules(), &contents, &error);
    std::string rehashed;
    if (Rehashed(bytes, &rehashed) &&
        engine::ReadBundle(rehashed, GameBundleRules(), &contents, &error)) {
        // What the game then reads of a bundle it took: its templates, as template files.
        engine::World& w = CheckWorld();
        for (size_t i = 0; i < contents.manifest.entries.size(); ++i) {
            const std::string& path = contents.manifest.entries[i].path;
            nlohmann::json j;
            if (path.rfind("templates/", 0) == 0 &&
                engine::ParseJson(contents.data[i], path, &j, &error))
                engine::CheckJson(path, j, w.types(), w.assets());
        }
    }
    return 0;
}

int TextureFile(const uint8_t* data, size_t size) {
    engine::TextureImage image;
    std::string why;
    engine::DecodeTexture(Bytes(data, size), &image, &why);
    return 0;
}

int RecordingFile(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    ReadRecording(bytes);
    if (bytes.substr(0, 5) == "DGREC") return 0;
    uLongf packed = compressBound(uLong(size));
    std::string z(std::string("DGREC\r\n\x1a\x01\x00", 10) + std::string(packed, '\0'));
    if (compress(reinterpret_cast<Bytef*>(z.data() + 10), &packed,
                 reinterpret_cast<const Bytef*>(data), uLong(size)) != Z_OK)
        return 0;
    z.resize(10 + packed);
    ReadRecording(z);
    return 0;
}

const std::vector<Target>& Targets() {
    static const std::vector<Target> targets = {
        {"scene", SceneFile},     {"clip", ClipFile},           {"wav", WavFile},
        {"ogg", OggFile},         {"heightmap", HeightmapFile}, {"navcache", NavCacheFile},
        {"font", FontFile},       {"model", ModelFile},         {"bundle", BundleFile},
        {"texture", TextureFile}, {"recording", RecordingFile},
    };
    return targets;
}

}  // namespace fuzz
