// The frame-time record of a play: one line per frame (game time, wall milliseconds, draw
// calls of the busier eye, triangles drawn), written as the frames come so that a run cut
// short keeps what it had, and the figures of the whole run that show a hitch: the worst
// frame, the median and the 99th percentile.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace app {

class FrameTimes {
  public:
    FrameTimes() = default;
    ~FrameTimes();
    FrameTimes(const FrameTimes&) = delete;
    FrameTimes& operator=(const FrameTimes&) = delete;

    // Writes the header line to `path` (made anew) and every frame after it; false, with the
    // reason in *error, when the file cannot be made. Without a file the figures are still kept.
    bool Open(const std::string& path, std::string* error);
    void Add(double gameSeconds, double ms, int drawCallsPerEye, int64_t triangles);
    // Flushes and closes the file; false when a line could not be written.
    bool Close();

    size_t frames() const { return ms_.size(); }
    double worst() const;  // 0 without frames
    // The p-th percentile (0..100) of the frame times, by the nearest rank; 0 without frames.
    double Percentile(double p) const;
    // " worst_ms=W p99_ms=P", for a summary line.
    std::string Figures() const;

  private:
    std::FILE* file_ = nullptr;
    bool failed_ = false;
    std::vector<double> ms_;
};

}  // namespace app
