/*
 * Hands each line to the capture list, the echo stream, the file and the listener, in that order,
 * skipping those not set. Only the echo filters by level. Both streams are flushed after each
 * line, so lines already written are not lost in the process's buffers if it crashes.
 */
#include "engine/core/Log.h"

#include <algorithm>
#include <filesystem>

namespace engine {

namespace fs = std::filesystem;

Log::~Log() {
    if (file_) std::fclose(file_);
}

void Log::Write(LogLevel level, std::string_view line) {
    if (capture_) lines_.emplace_back(line);
    if (echo_ && level >= echoLeast_) {
        // Written by length, because a string_view need not end in a null character.
        std::fwrite(line.data(), 1, line.size(), echo_);
        std::fputc('\n', echo_);
        std::fflush(echo_);
    }
    if (file_) {
        std::fwrite(line.data(), 1, line.size(), file_);
        std::fputc('\n', file_);
        std::fflush(file_);
    }
    if (listener_) listener_(line);
}

bool Log::Contains(std::string_view text) const {
    return Count(text) > 0;
}

size_t Log::Count(std::string_view text) const {
    return std::count_if(lines_.begin(), lines_.end(),
                         [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

bool Log::OpenFile(const std::string& path, int keep) {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    filePath_.clear();
    if (keep > 0) {
        // Oldest first, so no kept file is overwritten before it has moved on.
        std::error_code ec;
        // With keep at 2, FILE.2 is removed, FILE.1 becomes FILE.2 and FILE becomes FILE.1. Errors
        // go to ec and are not checked, so a failed move does not stop the open.
        auto old = [&](int n) { return fs::path(path + "." + std::to_string(n)); };
        fs::remove(old(keep), ec);
        for (int n = keep - 1; n >= 1; --n)
            if (fs::exists(old(n), ec)) fs::rename(old(n), old(n + 1), ec);
        if (fs::exists(path, ec)) fs::rename(path, old(1), ec);
    }
    file_ = std::fopen(path.c_str(), keep > 0 ? "w" : "a");
    if (file_) filePath_ = path;
    return file_ != nullptr;
}

}  // namespace engine
