// The deadgaze bundle: one file of data that the game downloads (templates, pictures, sounds),
// never code. Its layout:
//
//   bytes 0..7    "DGBUNDLE"
//   bytes 8..11   the format number, little-endian: 1
//   bytes 12..15  the manifest's length N, little-endian (at most 1 MiB)
//   N bytes       the manifest, JSON:
//                   {"name": "moregames", "version": 0,
//                    "entries": [{"path": "templates/moregames.json", "size": 812,
//                                 "sha256": "<64 hex digits>"}, ...]}
//   then each entry's bytes in manifest order, and nothing after the last.
//
// A bundle is read whole and refused whole: a short or overlong file, an entry whose bytes do
// not match its size or SHA-256, a path that is absolute, climbs with "..", repeats, or is not
// data (templates/*.json, .png, .jpg, .wav, .ogg), a picture or sound whose bytes are not of
// its kind (or a PNG over 4096 pixels a side), JSON nested deeper than a panel needs, and,
// where the BundleRules name the component types allowed, a template holding any other type, a
// bound call to another type, or an asset or template reference to something outside the bundle.
// Nothing of a refused bundle is used.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct BundleEntry {
    std::string path;  // relative, '/'-separated
    uint64_t size = 0;
    std::string sha256;  // lower-case hex
};

struct BundleManifest {
    std::string name;
    int version = 0;
    std::vector<BundleEntry> entries;
};

struct BundleRules {
    // The component types the bundle's templates may hold; unset checks no types (packing).
    std::optional<std::set<std::string>> componentTypes;
};

// A bundle read and checked: its manifest and each entry's bytes, in manifest order.
struct BundleContents {
    BundleManifest manifest;
    std::vector<std::string> data;
};

// Reads and checks a whole bundle file; false with one line saying what is wrong.
bool ReadBundle(std::string_view bytes, const BundleRules& rules, BundleContents* out,
                std::string* error);

// Makes a bundle of every file under `dir` (hidden files skipped), in path order.
bool PackBundle(const std::string& dir, const std::string& name, int version, std::string* bytes,
                std::string* error);

// Writes a checked bundle's entries as files under `dir`, built aside and renamed into place;
// a folder already there is kept when every entry in it is intact, else made again.
bool UnpackBundle(const BundleContents& bundle, const std::string& dir, std::string* error);

// True for a path a bundle may hold; else false with the reason (`why` may be null).
bool IsBundlePath(std::string_view path, std::string* why);

}  // namespace engine
