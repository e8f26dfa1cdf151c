#include "engine/core/Log.h"

#include <algorithm>

namespace engine {

Log::~Log() {
    if (file_) std::fclose(file_);
}

void Log::Write(std::string_view line) {
    if (capture_) lines_.emplace_back(line);
    if (echo_) {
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

bool Log::OpenFile(const std::string& path) {
    if (file_) std::fclose(file_);
    file_ = std::fopen(path.c_str(), "a");
    return file_ != nullptr;
}

}  // namespace engine
