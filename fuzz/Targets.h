// The readers of outside data, each behind one entry that takes any bytes: libFuzzer drives
// them (fuzz_<name>, built with -DDEADGAZE_FUZZ=ON under clang), and the regression test runs
// every kept input through them in the ordinary builds. An entry returns 0; a fault in the
// data is an answer, never a crash, a hang or a sanitizer report.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzz {

using Entry = int (*)(const uint8_t* data, size_t size);

// The scene and template reader: parsing, expansion and every field of the engine's types,
// as `deadgaze check` reads them (templates and assets from the shipped asset folder).
int SceneFile(const uint8_t* data, size_t size);
// An animation clip file.
int ClipFile(const uint8_t* data, size_t size);
// A WAV file.
int WavFile(const uint8_t* data, size_t size);
// An Ogg Vorbis file.
int OggFile(const uint8_t* data, size_t size);
// A heightmap image.
int HeightmapFile(const uint8_t* data, size_t size);
// A navigation cache file, and the mesh inside it past the checksum.
int NavCacheFile(const uint8_t* data, size_t size);
// A font file, rasterised into the text atlas.
int FontFile(const uint8_t* data, size_t size);
// A model file (.glb): its nodes, meshes, materials, textures and skins.
int ModelFile(const uint8_t* data, size_t size);
// A downloaded bundle, checked with the types the game allows, and again with every entry's
// SHA-256 made to match, so that the checks past the hashes (kinds, paths, templates) run.
int BundleFile(const uint8_t* data, size_t size);
// A texture file (PNG or JPEG) as the renderer decodes it.
int TextureFile(const uint8_t* data, size_t size);
// A recording of a run, read and checked whole, then every frame decoded. Bytes that do not open
// as a recording are also read as the inside of one (compressed behind its magic), so the
// fuzzer reaches the header's and the frames' checks.
int RecordingFile(const uint8_t* data, size_t size);

struct Target {
    const char* name;  // fuzz_<name>; its kept inputs are tests/fixtures/fuzz/<name>/
    Entry entry;
};
const std::vector<Target>& Targets();

}  // namespace fuzz
