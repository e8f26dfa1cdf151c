// The engine's log. Every line keeps its text exactly and carries a level: the game's own
// lines (what the behaviours write), the program's messages to its user, and faults (broken scene
// data, failed callbacks). Tests capture every line; the game sends every line to a file and
// only the levels it asks for to the console.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Ordered: a console that shows one level shows the levels above it too.
enum class LogLevel { Game, Message, Fault };

class Log {
  public:
    Log() = default;
    ~Log();
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    // A message to the user, the level of the engine's own lines.
    void Write(std::string_view line) { Write(LogLevel::Message, line); }
    void Write(LogLevel level, std::string_view line);

    // Captured lines of every level, kept while capture is on (the default, for tests).
    const std::vector<std::string>& lines() const { return lines_; }
    bool Contains(std::string_view text) const;
    size_t Count(std::string_view text) const;  // lines that contain the text
    void Clear() { lines_.clear(); }
    void SetCapture(bool on) { capture_ = on; }

    // Echo lines of `least` and above to a stream (stderr or stdout in the game; none by
    // default).
    void SetEcho(std::FILE* stream, LogLevel least = LogLevel::Game) {
        echo_ = stream;
        echoLeast_ = least;
    }
    // Also write every line to a file: appended to it, or, when `keep` is above 0, in a fresh
    // file after the old one moved to FILE.1 (and FILE.1 to FILE.2, up to FILE.keep, the oldest
    // dropped). Only regular files are logs and only they move: anything else at the path (a
    // folder, a FIFO, a device, a link) is left alone and the file is not opened. False when it
    // cannot be opened, with the reason in `why`. When a write fails later (a full disk), one
    // line says so, to the console and the capture, and the file is given up.
    bool OpenFile(const std::string& path, int keep = 0, std::string* why = nullptr);
    const std::string& filePath() const { return filePath_; }

    // Called for every line, after it is stored (the autoplay bot counts faults this way).
    void SetListener(std::function<void(std::string_view)> listener) {
        listener_ = std::move(listener);
    }

  private:
    std::vector<std::string> lines_;
    bool capture_ = true;
    std::FILE* echo_ = nullptr;
    LogLevel echoLeast_ = LogLevel::Game;
    void FileFailed(int error);

    std::FILE* file_ = nullptr;
    std::string filePath_;
    std::function<void(std::string_view)> listener_;
};

}  // namespace engine
