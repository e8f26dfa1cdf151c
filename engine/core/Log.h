// The engine's log: plain text lines without levels. Tests capture the lines and look for
// the game's own messages; the game echoes them to a stream and optionally to a file.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Log {
  public:
    Log() = default;
    ~Log();
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    void Write(std::string_view line);

    // Captured lines, kept while capture is on (the default, for tests).
    const std::vector<std::string>& lines() const { return lines_; }
    bool Contains(std::string_view text) const;
    size_t Count(std::string_view text) const;  // lines that contain the text
    void Clear() { lines_.clear(); }
    void SetCapture(bool on) { capture_ = on; }

    // Echo every line to a stream (stderr or stdout in the game; none by default).
    void SetEcho(std::FILE* stream) { echo_ = stream; }
    // Also append every line to a file; false when it cannot be opened.
    bool OpenFile(const std::string& path);

    // Called for every line, after it is stored (the autoplay bot counts faults this way).
    void SetListener(std::function<void(std::string_view)> listener) {
        listener_ = std::move(listener);
    }

  private:
    std::vector<std::string> lines_;
    bool capture_ = true;
    std::FILE* echo_ = nullptr;
    std::FILE* file_ = nullptr;
    std::function<void(std::string_view)> listener_;
};

}  // namespace engine
