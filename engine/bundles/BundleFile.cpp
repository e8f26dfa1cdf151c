/*
 * Reads, makes and unpacks bundles, with one set of checks behind all three. ReadBundle goes from
 * header to manifest to entry bytes to templates, and each stage relies on the one before: offsets
 * come from sizes already bounded, and template references are looked up among manifest paths
 * already accepted. PackBundle builds the bytes from a folder and passes them through ReadBundle
 * before reporting success. UnpackBundle takes contents that ReadBundle has filled, because it
 * indexes the data by manifest position and joins entry paths to the target folder without testing
 * them again.
 */
#include "engine/bundles/BundleFile.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <random>
#include <thread>

#include "engine/bundles/Sha256.h"
#include "engine/core/Files.h"
#include "engine/core/Json.h"

namespace engine {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr char kMagic[8] = {'D', 'G', 'B', 'U', 'N', 'D', 'L', 'E'};
constexpr uint32_t kFormat = 1;
// The magic's 8 bytes, the format's 4 and the manifest length's 4; the manifest starts right
// after.
constexpr size_t kHeader = 16;
constexpr uint32_t kMaxManifest = 1u << 20;
constexpr size_t kMaxEntries = 1024;
constexpr size_t kMaxPath = 200;
// A file packed into a bundle: no larger than a whole bundle may be downloaded.
constexpr size_t kMaxPackedFile = 16 << 20;

// Goes through uint8_t because char may be signed: a byte 0xff would otherwise widen to 0xffffffff
// and swamp the other three. Bytes 2c 01 00 00 give 0x12c, that is 300. The caller makes sure that
// at + 4 lies within b.
uint32_t ReadU32(std::string_view b, size_t at) {
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 |
           uint32_t(uint8_t(b[at + 2])) << 16 | uint32_t(uint8_t(b[at + 3])) << 24;
}

void WriteU32(std::string* b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b->push_back(char((v >> (8 * i)) & 0xff));
}

bool EndsWith(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

bool IsTemplatePath(std::string_view p) {
    return p.rfind("templates/", 0) == 0 && EndsWith(p, ".json");
}

bool IsDataPath(std::string_view p) {
    if (IsTemplatePath(p)) return true;
    for (const char* ext : {".png", ".jpg", ".jpeg", ".wav", ".ogg"})
        if (EndsWith(p, ext)) return true;
    return false;
}

bool IsHex64(const std::string& s) {
    if (s.size() != 64) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// Walks a template's JSON for what it names: component types, bound calls' types, assets and
// nested templates, each of which must stay inside the bundle and its rules.
class TemplateCheck {
  public:
    TemplateCheck(const BundleContents& b, const BundleRules& rules, std::string path)
        : rules_(rules), path_(std::move(path)) {
        for (auto& e : b.manifest.entries) paths_.insert(e.path);
    }

    // Recurses once per nesting level, so the text must have passed ShallowEnough before it was
    // parsed. The first failure sets *error and ends the whole walk.
    bool Walk(const json& j, std::string* error) {
        if (j.is_array()) {
            for (const json& e : j)
                if (!Walk(e, error)) return false;
            return true;
        }
        if (!j.is_object()) return true;
        if (j.contains("components") && j["components"].is_array())
            for (const json& c : j["components"])
                if (c.is_object() && c.contains("type") && c["type"].is_string() &&
                    !Allowed(c["type"].get<std::string>(), "component type", error))
                    return false;
        // A "method" beside a "component" is what marks a bound call; a "component" alone is
        // walked like other data.
        if (j.contains("method") && j.contains("component") && j["component"].is_string() &&
            !Allowed(j["component"].get<std::string>(), "bound call to the type", error))
            return false;
        if (j.contains("asset") && j["asset"].is_string()) {
            const std::string a = j["asset"].get<std::string>();
            if (!paths_.count(a)) {
                *error = path_ + ": asset \"" + a + "\" is not in the bundle";
                return false;
            }
        }
        if (j.contains("template") && j["template"].is_string()) {
            const std::string t = j["template"].get<std::string>();
            // A template is named bare: "row" stands for "templates/row.json". A slash is refused,
            // so entries in subfolders of templates/ cannot be named this way.
            if (t.find('/') != std::string::npos || !paths_.count("templates/" + t + ".json")) {
                *error = path_ + ": template \"" + t + "\" is not in the bundle";
                return false;
            }
        }
        // Goes into the values handled above as well, so the components of nested objects are
        // reached at any depth.
        for (auto& [key, value] : j.items())
            if (!Walk(value, error)) return false;
        return true;
    }

  private:
    // An unset set lets every type through, while a set that is present but empty refuses them
    // all.
    bool Allowed(const std::string& type, const char* what, std::string* error) {
        if (!rules_.componentTypes || rules_.componentTypes->count(type)) return true;
        *error = path_ + ": " + what + " \"" + type + "\" is not allowed in a downloaded bundle";
        return false;
    }

    const BundleRules& rules_;
    std::string path_;
    std::set<std::string> paths_;
};

// JSON nested deeper than any panel needs would only exhaust the parser's stack.
bool ShallowEnough(std::string_view text, size_t limit) {
    return TooDeepAt(text, limit) == std::string_view::npos;
}

// An entry's bytes must be what its name says: a picture or a sound of a known kind, within
// a size the renderer and the mixer are meant for.
bool LooksLikeItsKind(const std::string& path, std::string_view b, std::string* error) {
    auto starts = [&](std::string_view sig, size_t at = 0) {
        // The length is compared first: substr throws when its start lies past the end, as it
        // would for a 3-byte file and a signature at 12.
        return b.size() >= at + sig.size() && b.substr(at, sig.size()) == sig;
    };
    bool ok = true;
    if (EndsWith(path, ".png")) {
        // A PNG opens with its 8-byte signature and a 4-byte chunk length, then the type IHDR at
        // 12, the width at 16 and the height at 20. The 24 bytes asked for cover all of these,
        // which the reads below index directly.
        ok = starts("\x89PNG\r\n\x1a\n") && starts("IHDR", 12) && b.size() >= 24;
        if (ok) {
            // PNG numbers are big-endian, so ReadU32 does not fit here: 00 00 10 00 is 4096 and
            // passes, 00 00 10 01 is refused.
            const uint32_t w = uint32_t(uint8_t(b[16])) << 24 | uint32_t(uint8_t(b[17])) << 16 |
                               uint32_t(uint8_t(b[18])) << 8 | uint32_t(uint8_t(b[19]));
            const uint32_t h = uint32_t(uint8_t(b[20])) << 24 | uint32_t(uint8_t(b[21])) << 16 |
                               uint32_t(uint8_t(b[22])) << 8 | uint32_t(uint8_t(b[23]));
            ok = w > 0 && h > 0 && w <= 4096 && h <= 4096;
        }
    } else if (EndsWith(path, ".jpg") || EndsWith(path, ".jpeg")) {
        ok = starts("\xff\xd8\xff");
    } else if (EndsWith(path, ".wav")) {
        ok = starts("RIFF") && starts("WAVE", 8);
    } else if (EndsWith(path, ".ogg")) {
        ok = starts("OggS");
    }
    if (!ok) *error = "entry \"" + path + "\" is not the picture or sound its name says";
    return ok;
}

// Checks each field's type before get, which would throw on a mismatch; ReadBundle calls this
// outside its try block. Entries are appended one at a time, so after a failure out holds those
// accepted so far.
bool ReadManifest(const json& m, BundleManifest* out, std::string* error) {
    if (!m.is_object() || !m.contains("name") || !m["name"].is_string() || !m.contains("version") ||
        !m["version"].is_number_integer() || !m.contains("entries") || !m["entries"].is_array()) {
        *error = "the manifest needs a name, an integer version and an entries array";
        return false;
    }
    out->name = m["name"].get<std::string>();
    out->version = m["version"].get<int>();
    if (m["entries"].size() > kMaxEntries) {
        *error = "the manifest lists more than " + std::to_string(kMaxEntries) + " entries";
        return false;
    }
    std::set<std::string> seen;
    for (const json& e : m["entries"]) {
        if (!e.is_object() || !e.contains("path") || !e["path"].is_string() ||
            !e.contains("size") || !e["size"].is_number_unsigned() || !e.contains("sha256") ||
            !e["sha256"].is_string()) {
            *error = "a manifest entry needs a path, a size and a sha256";
            return false;
        }
        BundleEntry entry{e["path"].get<std::string>(), e["size"].get<uint64_t>(),
                          e["sha256"].get<std::string>()};
        std::string why;
        if (!IsBundlePath(entry.path, &why)) {
            *error = why;
            return false;
        }
        // Two entries with one path would claim the same file when unpacked.
        if (!seen.insert(entry.path).second) {
            *error = "entry \"" + entry.path + "\" is listed twice";
            return false;
        }
        if (!IsHex64(entry.sha256)) {
            *error = "entry \"" + entry.path + "\" has no SHA-256 of 64 hex digits";
            return false;
        }
        out->entries.push_back(std::move(entry));
    }
    return true;
}

// Keeps two unpackings of the same bundle, in one process or several, from building in the same
// folder.
std::string UniqueSuffix() {
    std::random_device rd;
    return std::to_string(::getpid()) + "-" + std::to_string(rd()) + std::to_string(rd());
}

// An entry written into the folder being built aside: a fresh file, never through a link.
bool WriteFile(const fs::path& p, std::string_view bytes) {
    std::string why;
    return WriteNewFile(p.string(), bytes, &why);
}

// Compares size and digest, so a file cut short or altered at the same length makes the folder
// count as damaged and UnpackBundle builds it again. For a bundle without entries an existing
// folder is enough.
bool IsIntact(const BundleContents& b, const fs::path& dir) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return false;
    for (auto& e : b.manifest.entries) {
        // A regular file of the entry's size only: a FIFO is refused without waiting for a
        // writer, and a link (to /dev/zero, say) is never followed.
        std::string bytes, why;
        const fs::path p = dir / e.path;
        if (fs::is_symlink(p, ec) ||
            ReadRegularFile(p.string(), size_t(e.size), &bytes, &why) != FileRead::Ok ||
            bytes.size() != e.size || Sha256Hex(bytes) != e.sha256)
            return false;
    }
    return true;
}

}  // namespace

bool IsBundlePath(std::string_view path, std::string* why) {
    auto refuse = [&](const char* what) {
        if (why) *why = "entry path \"" + std::string(path) + "\" " + what;
        return false;
    };
    if (path.empty() || path.size() > kMaxPath) return refuse("is empty or too long");
    if (path.front() == '/') return refuse("is absolute and leaves the bundle");
    for (char c : path)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '.' || c == '_' || c == '-' || c == '/'))
            return refuse("holds a character other than letters, digits, '.', '_', '-' and '/'");
    size_t start = 0;
    // The bound is <= so that a trailing slash is seen: "a/" leaves start at 2, equal to the size,
    // and the empty last element is refused. substr accepts a start equal to the size.
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        std::string_view part = path.substr(
            start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (part == "..") return refuse("climbs with \"..\" and leaves the bundle");
        if (part.empty() || part == ".") return refuse("has an empty or \".\" element");
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    if (!IsDataPath(path))
        return refuse("is not data (templates/*.json, .png, .jpg, .jpeg, .wav, .ogg)");
    return true;
}

// Fills *out stage by stage, so after false it may hold part of a refused bundle; use it only on
// true.
bool ReadBundle(std::string_view bytes, const BundleRules& rules, BundleContents* out,
                std::string* error) {
    *out = {};
    if (bytes.size() < kHeader ||
        std::string_view(bytes.data(), 8) != std::string_view(kMagic, sizeof kMagic)) {
        *error = "not a deadgaze bundle (no DGBUNDLE header)";
        return false;
    }
    if (ReadU32(bytes, 8) != kFormat) {
        *error = "bundle format " + std::to_string(ReadU32(bytes, 8)) + " is not known";
        return false;
    }
    const uint32_t manifestLength = ReadU32(bytes, 12);
    // The limit is tested first, which also keeps the sum small. A manifest of 300 bytes needs a
    // file of at least 316.
    if (manifestLength > kMaxManifest || kHeader + manifestLength > bytes.size()) {
        *error = "the bundle is truncated inside its manifest";
        return false;
    }
    json m;
    if (!ShallowEnough(bytes.substr(kHeader, manifestLength), 8)) {
        *error = "the manifest is nested too deeply";
        return false;
    }
    try {
        m = json::parse(bytes.substr(kHeader, manifestLength));
    } catch (const json::exception& e) {
        *error = std::string("the manifest is not JSON: ") + e.what();
        return false;
    }
    if (!ReadManifest(m, &out->manifest, error)) return false;
    size_t at = kHeader + manifestLength;
    for (auto& e : out->manifest.entries) {
        // Subtracting cannot wrap, since at stays at or below the file's size; at + e.size could,
        // with a size near 2^64. With 400 bytes and at = 316, an entry of 84 fits and one of 85 is
        // refused. Passing the test also means that the casts to size_t lose nothing.
        if (e.size > bytes.size() - at) {
            *error = "the bundle is truncated inside entry \"" + e.path + "\"";
            return false;
        }
        std::string data(bytes.substr(at, size_t(e.size)));
        at += size_t(e.size);
        if (Sha256Hex(data) != e.sha256) {
            *error = "entry \"" + e.path + "\" does not match its SHA-256";
            return false;
        }
        if (!LooksLikeItsKind(e.path, data, error)) return false;
        out->data.push_back(std::move(data));
    }
    if (at != bytes.size()) {
        *error = std::to_string(bytes.size() - at) + " bytes follow the last entry";
        return false;
    }
    for (size_t i = 0; i < out->manifest.entries.size(); ++i) {
        const std::string& path = out->manifest.entries[i].path;
        if (!IsTemplatePath(path)) continue;
        json t;
        if (!ShallowEnough(out->data[i], 64)) {
            *error = path + ": nested too deeply";
            return false;
        }
        try {
            t = json::parse(out->data[i]);
        } catch (const json::exception& e) {
            *error = path + ": not JSON: " + e.what();
            return false;
        }
        if (!TemplateCheck(*out, rules, path).Walk(t, error)) return false;
    }
    return true;
}

bool PackBundle(const std::string& dir, const std::string& name, int version, std::string* bytes,
                std::string* error) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        *error = dir + ": not a folder";
        return false;
    }
    // Every error of the walk is one line, never an exception: a link that loops, a folder
    // that cannot be read. A dangling link is no file and is left out.
    std::vector<std::string> paths;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
        const std::string leaf = it->path().filename().string();
        std::error_code st;
        const fs::file_status status = it->status(st);
        if (st && status.type() != fs::file_type::not_found) {
            *error = it->path().string() + ": " + st.message();
            return false;
        }
        if (!leaf.empty() && leaf[0] == '.') {
            // Without this a hidden folder would be skipped but its files still visited, since
            // their own names need not begin with a dot.
            if (fs::is_directory(status)) it.disable_recursion_pending();
            continue;
        }
        if (!fs::is_regular_file(status)) continue;
        const fs::path relative = fs::relative(it->path(), dir, st);
        if (st) {
            *error = it->path().string() + ": " + st.message();
            return false;
        }
        paths.push_back(relative.generic_string());
    }
    if (ec) {
        *error = dir + ": " + ec.message();
        return false;
    }
    // Directory order is unspecified; sorting makes the same files, name and version give the same
    // bytes, and so the same digest.
    std::sort(paths.begin(), paths.end());
    json entries = json::array();
    std::string data;
    for (auto& p : paths) {
        std::string why, file;
        if (!IsBundlePath(p, &why)) {
            *error = dir + ": " + why;
            return false;
        }
        if (ReadRegularFile((fs::path(dir) / p).string(), kMaxPackedFile, &file, &why) !=
            FileRead::Ok) {
            *error = dir + "/" + p + ": " + why;
            return false;
        }
        // The manifest entry and the bytes are appended in the same step, because ReadBundle finds
        // each entry by adding up the sizes before it.
        entries.push_back({{"path", p}, {"size", file.size()}, {"sha256", Sha256Hex(file)}});
        data += file;
    }
    const std::string manifest =
        json{{"name", name}, {"version", version}, {"entries", entries}}.dump();
    bytes->assign(kMagic, sizeof kMagic);
    WriteU32(bytes, kFormat);
    WriteU32(bytes, uint32_t(manifest.size()));
    *bytes += manifest;
    *bytes += data;
    // What is packed must read back: a template that names something outside is caught here.
    BundleContents check;
    if (!ReadBundle(*bytes, {}, &check, error)) {
        *error = dir + ": " + *error;
        return false;
    }
    return true;
}

bool UnpackBundle(const BundleContents& b, const std::string& dir, std::string* error) {
    std::error_code ec;
    const fs::path target(dir);
    if (IsIntact(b, target)) return true;
    // A damaged folder has to go first: rename cannot replace a directory that holds files. An
    // error in this call or the next is not tested here; it shows when the writes or the rename
    // fail.
    fs::remove_all(target, ec);
    fs::create_directories(target.parent_path(), ec);
    // A sibling of the target, so the rename stays within one file system and a reader sees the
    // new folder complete or not at all.
    const fs::path aside = target.string() + ".part-" + UniqueSuffix();
    bool ok = true;
    for (size_t i = 0; ok && i < b.manifest.entries.size(); ++i) {
        const fs::path p = aside / b.manifest.entries[i].path;
        fs::create_directories(p.parent_path(), ec);
        // ec is that of create_directories just above, which clears it on success; the first
        // failure ends the loop.
        ok = !ec && WriteFile(p, b.data[i]);
    }
    if (ok) {
        fs::create_directories(aside, ec);  // a bundle without entries still has its folder
        fs::rename(aside, target, ec);
        // Another run may have put the same bundle there first; theirs is as good.
        ok = !ec || IsIntact(b, target);
    }
    if (!ok) {
        fs::remove_all(aside, ec);
        *error = "cannot unpack the bundle into " + dir;
        return false;
    }
    // After a successful rename nothing is left here to remove; when another run's folder was
    // kept, this clears our own copy.
    fs::remove_all(aside, ec);
    return true;
}

}  // namespace engine
