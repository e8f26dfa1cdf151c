// Reading the game's JSON: scene, template, clip and material files, and any JSON text the
// game is handed. The text is parsed once, with limits checked before anything recurses: no
// value nests deeper than kMaxJsonDepth and no file is larger than kMaxJsonFileBytes, so the
// values that come out can be copied, compared and walked without running out of stack. Every
// fault is one message, "name:line:column: what", never an exception.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace engine {

// Arrays and objects nest at most this deep (the shipped files reach 16).
inline constexpr size_t kMaxJsonDepth = 100;
// A JSON file larger than this is refused before it is read (the shipped files are below
// 200 KB; a parsed value takes many times its text in memory).
inline constexpr size_t kMaxJsonFileBytes = 8u << 20;

// The byte at which arrays and objects first nest deeper than `limit`, or npos (brackets inside
// strings do not count). A scan, not a parse: safe on any text, whatever its depth.
size_t TooDeepAt(std::string_view text, size_t limit);

// Parses `text`; on a fault gives `error` (may be null) "name:line:column: what" (lines and
// columns from 1).
bool ParseJson(std::string_view text, const std::string& name, nlohmann::json* out,
               std::string* error);

// Reads and parses a JSON file that must be a regular file within kMaxJsonFileBytes; on a
// fault gives `error` (may be null) "path:line:column: what" or "path: what".
bool ReadJsonFile(const std::string& path, nlohmann::json* out, std::string* error);

}  // namespace engine
