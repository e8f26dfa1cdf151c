// The versioned bundle cache: one file per URL and version under the cache folder, named by
// the SHA-256 of the two, so a URL never becomes a path. Files are written aside and renamed
// into place, so a reader sees a whole bundle or none; every read checks the bundle again, and
// a damaged one is dropped so that the next fetch downloads it afresh. The unpacked entries
// that templates and pictures are read from live beside them, under unpacked/.
//
// The folder: DEADGAZE_CACHE_DIR when set, else $XDG_CACHE_HOME/deadgaze/bundles, else
// ~/.cache/deadgaze/bundles. The cache may be used from the fetch worker and the main thread
// at once: each call holds the cache's lock for its disk work only.
#pragma once

#include <mutex>
#include <string>

#include "engine/bundles/BundleFile.h"

namespace engine {

// The user's bundle cache folder, by the rule above; empty when there is no home either.
std::string DefaultBundleCacheDir();

class BundleCache {
  public:
    explicit BundleCache(std::string dir) : dir_(std::move(dir)) {}
    const std::string& dir() const { return dir_; }

    enum class Found { Missing, Hit, Damaged };
    // The cached bundle of this URL and version, checked. A damaged file (not a regular file,
    // larger than `maxBytes`, unreadable, or failing the bundle's checks) is deleted and
    // reported with *why.
    Found Read(const std::string& url, int version, const BundleRules& rules, size_t maxBytes,
               BundleContents* out, std::string* bytes, std::string* why);
    // Stores a downloaded bundle's bytes; false with the reason when the disk refuses.
    bool Write(const std::string& url, int version, std::string_view bytes, std::string* error);
    // Unpacks a checked bundle under unpacked/<digest of its bytes>; the folder's path.
    bool Unpack(const BundleContents& bundle, std::string_view bytes, std::string* folder,
                std::string* error);
    // Forgets the cached bundle of this URL and version.
    void Drop(const std::string& url, int version);
    // Empties the cache: every cached and unpacked bundle is gone.
    void Clear();

    std::string EntryPath(const std::string& url, int version) const;

  private:
    std::string dir_;
    std::mutex mutex_;
};

}  // namespace engine
