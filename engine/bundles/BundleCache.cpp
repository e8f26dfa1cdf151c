/*
 * Keeps downloaded bundles on disk, one file for each pair of URL and version, and hands them back
 * only after ReadBundle has checked them again. Read, Write and Drop meet at the path EntryPath
 * derives; Unpack goes by the digest of the bundle's bytes instead, so the same bytes fetched from
 * two URLs share one unpacked folder. The calls that touch the disk hold one mutex, which is not
 * recursive, so they must not call one another.
 */
#include "engine/bundles/BundleCache.h"

#include <cstdlib>
#include <filesystem>

#include "engine/bundles/Sha256.h"
#include "engine/core/Files.h"

namespace engine {

namespace fs = std::filesystem;

std::string DefaultBundleCacheDir() {
    if (const char* d = std::getenv("DEADGAZE_CACHE_DIR"); d && *d) return d;
    if (const char* x = std::getenv("XDG_CACHE_HOME"); x && *x && fs::path(x).is_absolute())
        return (fs::path(x) / "deadgaze" / "bundles").string();
    if (const char* h = std::getenv("HOME"); h && *h)
        return (fs::path(h) / ".cache" / "deadgaze" / "bundles").string();
    return "";
}

// The line break keeps URL and version apart in the hashed text: without it, "u1" with version 2
// and "u" with version 12 would both hash "u12".
std::string BundleCache::EntryPath(const std::string& url, int version) const {
    return (fs::path(dir_) / (Sha256Hex(url + "\n" + std::to_string(version)) + ".bundle"))
        .string();
}

BundleCache::Found BundleCache::Read(const std::string& url, int version, const BundleRules& rules,
                                     size_t maxBytes, BundleContents* out, std::string* bytes,
                                     std::string* why) {
    std::lock_guard lock(mutex_);
    const std::string path = EntryPath(url, version);
    // A regular file within the download's limit only: a FIFO or a link to a device at the
    // entry's path is dropped like a damaged copy, never waited on or read without end.
    std::string error;
    const FileRead read = ReadRegularFile(path, maxBytes, bytes, &error);
    // Nothing was there to refuse, so *why stays as the caller passed it.
    if (read == FileRead::Missing) return Found::Missing;
    if (read == FileRead::Ok && ReadBundle(*bytes, rules, out, &error)) return Found::Hit;
    bytes->clear();
    std::error_code ec;
    fs::remove(path, ec);
    *why = error;
    return Found::Damaged;
}

bool BundleCache::Write(const std::string& url, int version, std::string_view bytes,
                        std::string* error) {
    std::lock_guard lock(mutex_);
    std::error_code ec;
    fs::create_directories(dir_, ec);
    std::string why;
    if (!WriteFileReplacing(EntryPath(url, version), bytes, &why)) {
        *error = "cannot write the bundle cache in " + dir_ + " (" + why + ")";
        return false;
    }
    return true;
}

bool BundleCache::Unpack(const BundleContents& bundle, std::string_view bytes, std::string* folder,
                         std::string* error) {
    std::lock_guard lock(mutex_);
    *folder = (fs::path(dir_) / "unpacked" / Sha256Hex(bytes)).string();
    return UnpackBundle(bundle, *folder, error);
}

void BundleCache::Drop(const std::string& url, int version) {
    std::lock_guard lock(mutex_);
    std::error_code ec;
    fs::remove(EntryPath(url, version), ec);
}

void BundleCache::Clear() {
    std::lock_guard lock(mutex_);
    std::error_code ec;
    for (auto it = fs::directory_iterator(dir_, ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        // A removal that fails is reported in rm, not ec, so one stubborn entry does not end the
        // walk over the rest.
        std::error_code rm;
        fs::remove_all(it->path(), rm);
    }
}

}  // namespace engine
