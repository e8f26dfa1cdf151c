/*
 * Wraps a navigation mesh's bytes in a small checked header and moves them between memory and
 * disk. Writing takes the bytes from NavMesh::Save and puts key, size and checksum before them;
 * reading goes through ParseNavMeshFile, which tests the header fields in turn and only then lets
 * NavMesh::Load touch the mesh. NavMeshCache adds a folder and a name made from the key on top of
 * these free functions, and holds no other state.
 */
#include "engine/nav/NavMeshCache.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <span>
#include <vector>

#include "engine/core/Files.h"
#include "engine/nav/NavMesh.h"

namespace engine {

namespace {

constexpr char kMagic[8] = {'D', 'G', 'N', 'A', 'V', 'C', '1', '\n'};
// 8 + 3 * 8 = 32 bytes; the payload starts right after them.
constexpr size_t kHeaderSize = 8 + 3 * sizeof(uint64_t);

// Xors in a byte, then multiplies modulo 2^64, so the order of bytes counts as well as their
// values. Changing either constant makes every file already written fail its check.
uint64_t Checksum(const uint8_t* p, size_t n) {
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

// A variable set to nothing counts as unset, so the search for a folder moves on to the next one.
std::string EnvOr(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? std::string(v) : std::string();
}

}  // namespace

std::string DefaultNavCacheDir() {
    if (auto d = EnvOr("DEADGAZE_CACHE_DIR"); !d.empty()) return d;
    if (auto d = EnvOr("XDG_CACHE_HOME"); !d.empty()) return d + "/deadgaze";
    if (auto d = EnvOr("HOME"); !d.empty()) return d + "/.cache/deadgaze";
    return {};
}

// The key is padded to 16 hex digits: 255 gives navmesh-00000000000000ff.bin, 28 characters, which
// fits the buffer.
std::string NavMeshCache::PathFor(uint64_t key) const {
    char name[40];
    std::snprintf(name, sizeof name, "navmesh-%016llx.bin", static_cast<unsigned long long>(key));
    return dir_ + "/" + name;
}

NavMeshFileResult ReadNavMeshFile(const std::string& path, const uint64_t* expectedKey,
                                  NavMesh& mesh, uint64_t* fileKeyOut, std::string* why) {
    std::string text, reason;
    switch (ReadRegularFile(path, kMaxNavMeshFileBytes, &text, &reason)) {
        case FileRead::Ok:
            break;
        case FileRead::Missing:
            return NavMeshFileResult::Missing;
        default:  // a folder, a FIFO, a huge or unreadable file: rebuilt and written afresh
            if (why) *why = reason;
            return NavMeshFileResult::Corrupt;
    }
    return ParseNavMeshFile(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
                            expectedKey, mesh, fileKeyOut, why);
}

NavMeshFileResult ParseNavMeshFile(std::span<const uint8_t> bytes, const uint64_t* expectedKey,
                                   NavMesh& mesh, uint64_t* fileKeyOut, std::string* why) {
    auto corrupt = [&](const char* what) {
        if (why) *why = what;
        return NavMeshFileResult::Corrupt;
    };
    // The size test comes first: it keeps the comparison and the three header reads below within
    // the bytes.
    if (bytes.size() < kHeaderSize || std::memcmp(bytes.data(), kMagic, 8) != 0)
        return corrupt("not a navigation mesh file");
    uint64_t fileKey, size, sum;
    std::memcpy(&fileKey, bytes.data() + 8, 8);
    std::memcpy(&size, bytes.data() + 16, 8);
    std::memcpy(&sum, bytes.data() + 24, 8);
    // Handed out before the key is compared, so the caller learns it even when the file is then
    // refused.
    if (fileKeyOut) *fileKeyOut = fileKey;
    if (expectedKey && fileKey != *expectedKey)
        return corrupt("the file belongs to other geometry");
    // Cannot wrap below zero after the size test above. The match is exact: a 100-byte file must
    // state 68, and extra bytes at the end are refused too.
    if (size != bytes.size() - kHeaderSize) return corrupt("the file is cut short");
    if (Checksum(bytes.data() + kHeaderSize, size) != sum)
        return corrupt("the checksum does not match");
    std::vector<uint8_t> payload(bytes.begin() + kHeaderSize, bytes.end());
    std::string reason;
    if (!mesh.Load(payload, &reason)) {
        if (why) *why = reason;
        return NavMeshFileResult::Corrupt;
    }
    return NavMeshFileResult::Loaded;
}

bool WriteNavMeshFile(const std::string& path, uint64_t key, const NavMesh& mesh,
                      std::string* why) {
    std::error_code ec;
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    std::vector<uint8_t> payload = mesh.Save();
    // The sum covers the payload alone, not the header.
    uint64_t size = payload.size(), sum = Checksum(payload.data(), payload.size());
    std::string bytes;
    bytes.reserve(32 + payload.size());
    bytes.append(kMagic, 8);
    // Key, size, sum: the order must match offsets 8, 16 and 24 in ParseNavMeshFile.
    bytes.append(reinterpret_cast<const char*>(&key), 8);
    bytes.append(reinterpret_cast<const char*>(&size), 8);
    bytes.append(reinterpret_cast<const char*>(&sum), 8);
    bytes.append(reinterpret_cast<const char*>(payload.data()), size_t(size));
    // Into a fresh file beside it, renamed into place: never through a link or into a FIFO.
    std::string reason;
    if (!WriteFileReplacing(path, bytes, &reason)) {
        if (why) *why = "cannot write " + path + ": " + reason;
        return false;
    }
    return true;
}

NavMeshCache::Result NavMeshCache::Load(uint64_t key, NavMesh& mesh, std::string* why) const {
    // Without a folder, PathFor would name a file in the root directory.
    if (dir_.empty()) return Result::Missing;
    return ReadNavMeshFile(PathFor(key), &key, mesh, nullptr, why);
}

bool NavMeshCache::Store(uint64_t key, const NavMesh& mesh, std::string* why) const {
    if (dir_.empty()) {
        if (why) *why = "no cache folder";
        return false;
    }
    return WriteNavMeshFile(PathFor(key), key, mesh, why);
}

}  // namespace engine
