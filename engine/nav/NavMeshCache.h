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

// One mesh file: a header (its geometry's key, its size, a checksum), then the mesh's bytes.
// The cache and the meshes shipped with the game (assets/nav/NAME.navmesh) share it.
enum class NavMeshFileResult { Missing, Loaded, Corrupt };
// Reads a file into `mesh`; with `expectedKey`, a file of another key is Corrupt. The key the
// file carries goes to *fileKey whenever the header could be read.
NavMeshFileResult ReadNavMeshFile(const std::string& path, const uint64_t* expectedKey,
                                  NavMesh& mesh, uint64_t* fileKey, std::string* why);
// The same for a file's bytes already read (only a regular file within this size is read).
NavMeshFileResult ParseNavMeshFile(std::span<const uint8_t> bytes, const uint64_t* expectedKey,
                                   NavMesh& mesh, uint64_t* fileKey, std::string* why);
inline constexpr size_t kMaxNavMeshFileBytes = 256u << 20;
// Writes through a temporary file and a rename, so a reader never sees half a file.
bool WriteNavMeshFile(const std::string& path, uint64_t key, const NavMesh& mesh, std::string* why);

class NavMeshCache {
  public:
    explicit NavMeshCache(std::string dir) : dir_(std::move(dir)) {}
    const std::string& dir() const { return dir_; }
    std::string PathFor(uint64_t key) const;

    using Result = NavMeshFileResult;
    // Corrupt: the file exists but is damaged, of another version or of another key.
    Result Load(uint64_t key, NavMesh& mesh, std::string* why) const;
    // Writes through a temporary file and a rename, so a reader never sees half a file.
    bool Store(uint64_t key, const NavMesh& mesh, std::string* why) const;

  private:
    std::string dir_;
};

}  // namespace engine
