// The navigation meshes kept on disk between runs, one file per geometry, named by the hash
// of what the mesh was built from: a second load of the same level reads its mesh instead of
// building it. Each file carries its key and a checksum, so a damaged file is noticed (and
// the caller rebuilds) rather than handed to Detour.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace engine {

class NavMesh;

// The cache folder: $DEADGAZE_CACHE_DIR, else $XDG_CACHE_HOME/deadgaze, else
// ~/.cache/deadgaze; "" when none of these is set.
std::string DefaultNavCacheDir();

class NavMeshCache {
  public:
    explicit NavMeshCache(std::string dir) : dir_(std::move(dir)) {}
    const std::string& dir() const { return dir_; }
    std::string PathFor(uint64_t key) const;

    enum class Result { Missing, Loaded, Corrupt };
    // Corrupt: the file exists but is damaged, of another version or of another key.
    Result Load(uint64_t key, NavMesh& mesh, std::string* why) const;
    // Writes through a temporary file and a rename, so a reader never sees half a file.
    bool Store(uint64_t key, const NavMesh& mesh, std::string* why) const;
    // Reads a cache file's bytes (header, key, checksum, then the mesh).
    static Result Parse(std::span<const uint8_t> bytes, uint64_t key, NavMesh& mesh,
                        std::string* why);
    // A cache file larger than this is not read.
    static constexpr size_t kMaxFileBytes = 256u << 20;

  private:
    std::string dir_;
};

}  // namespace engine
