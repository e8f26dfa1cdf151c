// Reading whole files from the asset, data and cache folders. A file is read only when it is a
// regular file: a folder, a FIFO or a device at its path is refused at once (it is opened
// without blocking, so a FIFO with no writer cannot stall the game), and so is a file beyond
// the caller's size limit. Every refusal is one reason, never an exception.
#pragma once

#include <cstddef>
#include <string>

namespace engine {

enum class FileRead { Ok, Missing, NotRegular, TooLarge, Failed };

// Reads `path` into `bytes`. On anything but Ok, `why` (may be null) says what is wrong
// (without the path).
FileRead ReadRegularFile(const std::string& path, size_t maxBytes, std::string* bytes,
                         std::string* why);

// True when `path` names a regular file (following links); never blocks.
bool IsRegularFile(const std::string& path);

}  // namespace engine
