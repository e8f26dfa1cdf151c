// The device's unique identifier, which names the phone as a test device in ad requests.
// A phone's platform supplies its own; on a desktop it is a random identifier made once and
// kept in the user's data folder, so the same machine stays the same test device.
#pragma once

#include <string>

namespace engine {

class Log;

// The file inside the data folder that keeps the identifier.
inline constexpr const char* kDeviceIdFileName = "device-id";

// Reads DIR/device-id; when it is missing or not an identifier, makes a new one (32 hex
// digits) and writes it there. A folder that cannot be written costs one log line and the
// identifier lasts this run only.
std::string LoadOrMakeDeviceId(const std::string& dir, Log& log);

}  // namespace engine
