// Reading whole files from the asset, data and cache folders. A file is read only when it is a
// regular file: a folder, a FIFO or a device at its path is refused at once (it is opened
// without blocking, so a FIFO with no writer cannot stall the game), and so is a file beyond
// the caller's size limit. Every refusal is one reason, never an exception.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace engine {

enum class FileRead { Ok, Missing, NotRegular, TooLarge, Failed };

// Reads `path` into `bytes`. On anything but Ok, `why` (may be null) says what is wrong
// (without the path).
FileRead ReadRegularFile(const std::string& path, size_t maxBytes, std::string* bytes,
                         std::string* why);

// True when `path` names a regular file (following links); never blocks.
bool IsRegularFile(const std::string& path);

// Writes `bytes` as the file at `path`: into a fresh file beside it (created, never opened
// through a link, a FIFO or a device) that is then renamed over `path`. Whatever sat at `path`
// (a link, a FIFO) is replaced, never written through, and a reader sees the old file or the
// whole new one. False with the reason in `why` (without the path) when the disk refuses; no
// part file is left behind then.
bool WriteFileReplacing(const std::string& path, std::string_view bytes, std::string* why);

// Opens `path` to be written from its start, as a stream: a regular file there is emptied, a
// missing one made; a link, a FIFO, a device or a folder there is refused at once (never
// followed, never waited on) with the reason in `why`. Null then.
std::FILE* CreateRegularFile(const std::string& path, std::string* why);

// Writes `bytes` into a new file at `path` that must not exist yet (O_EXCL: a link or FIFO
// already there is refused, never followed); the file is removed again when a write fails.
bool WriteNewFile(const std::string& path, std::string_view bytes, std::string* why);

}  // namespace engine
