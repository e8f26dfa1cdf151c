// A check of a PNG file's structure before stb_image decodes it. stb trusts what it reads: its
// inflater reads zeros past the end of the data it was given, it makes room for a chunk's
// declared length before reading it, and it does not check the image data's checksum; so a
// damaged file of a hundred bytes can make it ask for gigabytes or read past its buffers.
// Every picture from a file (heightmaps, textures, the models' embedded pictures and the
// downloaded bundles') passes here first.
#pragma once

#include <cstdint>
#include <span>

namespace engine {

// Null for a PNG whose chunks are whole, whose header comes first, which ends with IEND, and
// whose image data inflates (by zlib, checksum and all) to one complete stream of no more than
// its rows can hold; otherwise the reason it is refused.
const char* PngProblem(std::span<const uint8_t> bytes);

}  // namespace engine
