/*
 * Hashes a byte block in one libcrypto call and spells the digest in hex, throwing when the call
 * fails.
 */
#include "engine/bundles/Sha256.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace engine {

std::string Sha256Hex(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 is not available from libcrypto");
    static const char kHex[] = "0123456789abcdef";
    std::string hex(size_t(length) * 2, '0');
    for (unsigned int i = 0; i < length; ++i) {
        // High four bits first: the byte 0x3a gives '3' and then 'a'.
        hex[2 * i] = kHex[digest[i] >> 4];
        hex[2 * i + 1] = kHex[digest[i] & 15];
    }
    return hex;
}

}  // namespace engine
