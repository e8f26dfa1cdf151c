/*
 * Keeps each frame's milliseconds in memory and, while a file is open, also writes them there as a
 * line of text. The worst time and the percentiles come from memory, so they do not depend on the
 * file.
 */
#include "app/FrameTimes.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace app {

FrameTimes::~FrameTimes() {
    Close();
}

bool FrameTimes::Open(const std::string& path, std::string* error) {
    Close();
    file_ = std::fopen(path.c_str(), "w");
    if (!file_) {
        if (error) *error = path + ": " + std::strerror(errno);
        return false;
    }
    failed_ = std::fprintf(file_, "game_s frame_ms draw_calls_per_eye triangles\n") < 0;
    return true;
}

void FrameTimes::Add(double gameSeconds, double ms, int drawCallsPerEye, int64_t triangles) {
    ms_.push_back(ms);
    if (file_ && std::fprintf(file_, "%.4f %.3f %d %lld\n", gameSeconds, ms, drawCallsPerEye,
                              static_cast<long long>(triangles)) < 0)
        failed_ = true;
}

bool FrameTimes::Close() {
    // With no file open, as on a second call or the destructor's, the verdict already reached is
    // given again.
    if (!file_) return !failed_;
    // Lines wait in stdio's buffer, so a full disk may first show when the file is closed.
    if (std::fclose(file_) != 0) failed_ = true;
    file_ = nullptr;
    return !failed_;
}

double FrameTimes::worst() const {
    return ms_.empty() ? 0 : *std::max_element(ms_.begin(), ms_.end());
}

double FrameTimes::Percentile(double p) const {
    if (ms_.empty()) return 0;
    std::vector<double> sorted = ms_;
    std::sort(sorted.begin(), sorted.end());
    // The nearest rank: the smallest time that at least p percent of the frames do not exceed.
    const double rank = std::ceil(std::clamp(p, 0.0, 100.0) / 100.0 * double(sorted.size()));
    // With 5 frames, p = 50 gives 2.5, rounded up to rank 3, index 2; p = 0 gives rank 0, raised
    // to 1 to stay inside the vector.
    return sorted[size_t(std::max(rank, 1.0)) - 1];
}

std::string FrameTimes::Figures() const {
    char text[64];
    std::snprintf(text, sizeof text, " worst_ms=%.1f p99_ms=%.1f", worst(), Percentile(99));
    return text;
}

}  // namespace app
