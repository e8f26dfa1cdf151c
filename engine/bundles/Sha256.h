// SHA-256 of a block of bytes, as 64 lower-case hex digits. Bundle manifests name each
// entry by it, and the cache names its files by the digest of the URL and version.
#pragma once

#include <string>
#include <string_view>

namespace engine {

std::string Sha256Hex(std::string_view bytes);

}  // namespace engine
