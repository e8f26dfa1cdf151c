/*
 * Walks the chunks once, testing each against the buffer, then inflates the joined image data into
 * a scratch buffer that is overwritten each round. Only the byte count and zlib's result are used,
 * so memory for the output stays at 64 KB whatever size the header declares. The reasons are
 * string literals, so callers never free them.
 */
#include "engine/core/PngCheck.h"

#include <zlib.h>

#include <cstring>
#include <vector>

namespace engine {

namespace {

uint32_t BigEndian32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

}  // namespace

const char* PngProblem(std::span<const uint8_t> bytes) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // The smallest start is 33 bytes: the signature, then a header chunk of 4 length, 4 type, 13
    // data and 4 checksum bytes.
    if (bytes.size() < 8 + 25 || std::memcmp(bytes.data(), kSignature, 8) != 0)
        return "not a PNG image";
    uint64_t rowBytes = 0, rows = 0;
    std::vector<uint8_t> compressed;
    bool ended = false;
    for (size_t at = 8; !ended;) {
        // stb reads a chunk's declared length before its data, and makes room for all of it.
        if (at + 12 > bytes.size()) return "a PNG chunk is cut short";
        const uint32_t length = BigEndian32(&bytes[at]);
        // The test above guarantees at least 12 bytes remain, so the subtraction cannot wrap.
        if (length > bytes.size() - at - 12) return "a PNG chunk is cut short";
        const uint8_t* type = &bytes[at + 4];
        const uint8_t* data = &bytes[at + 8];
        const bool header = std::memcmp(type, "IHDR", 4) == 0;
        // One comparison enforces two rules: the first chunk must be IHDR, and no later chunk may
        // be.
        if (header != (at == 8)) return "a PNG whose header is not its first chunk";
        if (header) {
            if (length < 13) return "a PNG header is cut short";
            const uint64_t width = BigEndian32(data), height = BigEndian32(data + 4);
            const int depth = data[8], colour = data[9];
            const int channels = colour == 0   ? 1
                                 : colour == 2 ? 3
                                 : colour == 3 ? 1
                                 : colour == 4 ? 2
                                               : 4;
            // One filter byte plus the pixel bits rounded up to bytes: 10 pixels of 3 channels at
            // depth 8 give 1 + 247 / 8 = 31.
            rowBytes = 1 + (width * uint64_t(channels) * uint64_t(depth) + 7) / 8;
            rows = height;
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            // The IDAT chunks are pieces of one zlib stream, so they are joined before inflating.
            compressed.insert(compressed.end(), data, data + length);
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            ended = true;
        }
        at += 12 + size_t(length);
    }
    // A width or depth of 0 leaves rowBytes at 1, the filter byte alone, and is refused here too.
    if (rows == 0 || rowBytes <= 1) return "a PNG without a header";
    // Interlaced images repeat a filter byte per row of each of their seven passes.
    const uint64_t limit = rowBytes * rows * 2 + 7 * rows + 1024;
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return "cannot read the image data";
    std::vector<uint8_t> out(65536);
    uint64_t total = 0;
    z.next_in = compressed.data();
    z.avail_in = uInt(compressed.size());
    int rc = Z_OK;
    // Stops at the first buffer that passes the limit, so a small file cannot keep the loop
    // inflating without end.
    while (rc == Z_OK && total <= limit) {
        z.next_out = out.data();
        z.avail_out = uInt(out.size());
        rc = inflate(&z, Z_NO_FLUSH);
        total += out.size() - z.avail_out;
    }
    inflateEnd(&z);
    if (total > limit) return "the image data inflates beyond its size";
    if (rc == Z_BUF_ERROR) return "the image data is cut short";
    if (rc != Z_STREAM_END) return "the image data is damaged";
    return nullptr;
}

}  // namespace engine
