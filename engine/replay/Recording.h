// A recording of a run: what the game read from the player each frame (the input events, the
// head's pose, the screen's size, the frame's time step, the frames in which a scene load's
// worker was heard from) after a header that makes the run repeat (the versions, the seed, the
// scene, the stored settings at the start, the screen and the rig).
//
// The file: the 8 bytes "DGREC\r\n\x1a", a little-endian 16-bit format version, then one zlib
// stream holding the header and the frames. Each frame is flushed to the file as it ends, so a
// run that is killed leaves every frame up to the last one written; a recording that was closed
// ends with a closing mark (the frame count) and the stream's checksum. A frame is a byte of
// flags and only what changed since the frame before, so a steady frame is one byte: a time
// step or a pose as the XOR of its bits with the last one's (a head turning a little keeps each
// float's sign, exponent and high bits), a position of whole pixels as a small number.
//
// Reading checks everything before a replay starts: a foreign file, another format version, a
// damaged or truncated stream, a value out of its range or a file beyond the size limits is one
// line in *error. A recording that stops at a whole frame without its closing mark (the
// recorder was killed) reads, with `closed` false.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/input/Input.h"

namespace engine {

inline constexpr uint16_t kRecordingFormat = 1;
inline constexpr size_t kRecordingMaxFileBytes = 32u << 20;   // a file larger is refused
inline constexpr size_t kRecordingMaxDataBytes = 128u << 20;  // ...and so is one that inflates more

struct RecordedSetting {
    std::string key;
    std::variant<int, float> value;
};

struct RecordingHeader {
    enum class Kind : uint8_t { Play = 0, Autoplay = 1 };
    Kind kind = Kind::Play;
    std::string gameVersion;  // the game's version ("0.1.0") and the build's id
    std::string buildId;
    uint64_t seed = 1;
    std::string scene;  // the scene the run started in: a plain name, never a path
    std::vector<RecordedSetting> settings;  // the store's values at the start, by key
    int width = 1280, height = 720;         // the screen at the start
    int rig = 1;                            // the movement mode the run started with
    std::string bot;                        // the bot's policy, when a bot played
    bool opensLinks = false;                // links went to the system (a window's run)
};

// A mouse look as it stood when it became the head's source (see engine/xr/HeadPose.h).
struct MouseLookStart {
    float sensitivity = 2.f, yaw = 0.f, pitch = 0.f;
};

// What the game read in one frame.
struct RecordedFrame {
    float dt = 0;  // the time step the frame was given
    // Where the head's pose came from: nowhere (the head camera left alone), a pose as it was
    // read, or a mouse look, which a replay works out again from the input alone.
    enum class Head : uint8_t { Still, Pose, MouseLook };
    Head head = Head::Still;
    glm::quat pose{1.f, 0.f, 0.f, 0.f};       // Head::Pose: the source's, before recentring
    std::optional<MouseLookStart> lookStart;  // Head::MouseLook: set in this frame, as it stood
    float headingOffset = 0;                  // degrees the recentring takes off the heading
    glm::ivec2 screen{0};                     // the screen's size as the frame began
    int loaderTakes = 0;                      // results of a scene load's worker taken
    std::vector<InputEvent> events;           // in the order they were latched
};

// Writes a recording as it goes. Every call after a write failed does nothing; failed() and
// error() say what went wrong.
class RecordingWriter {
  public:
    ~RecordingWriter();
    // Creates (or replaces) the file and writes the header; null with *error when it cannot.
    static std::unique_ptr<RecordingWriter> Create(const std::string& path,
                                                   const RecordingHeader& header,
                                                   std::string* error);
    // Appends one frame and hands it to the file.
    void Write(const RecordedFrame& frame);
    // Writes the closing mark and the checksum and closes the file (the destructor does too).
    void Close();

    bool failed() const { return !error_.empty(); }
    const std::string& error() const { return error_; }
    int64_t frames() const { return frames_; }
    size_t bytesWritten() const { return bytes_; }

  private:
    RecordingWriter() = default;
    void Emit(const std::string& raw, bool finish);

    struct Stream;
    std::unique_ptr<Stream> z_;
    std::FILE* file_ = nullptr;
    std::string path_, error_;
    RecordedFrame last_;              // what the next frame is told against
    std::array<uint32_t, 5> bits_{};  // ...and the last pose's and time step's bits
    int64_t frames_ = 0;
    size_t bytes_ = 0;
    std::string scratch_;
};

// A recording read whole and checked. Frames decode one by one from the kept data.
class Recording {
  public:
    // Reads the bytes of a recording file; false with one line in *error.
    static bool Parse(std::string_view bytes, Recording* out, std::string* error);
    // Reads a file (refusing what is not a regular file or is beyond the size limit).
    static bool Load(const std::string& path, Recording* out, std::string* error);

    const RecordingHeader& header() const { return header_; }
    int64_t frameCount() const { return frames_; }
    bool closed() const { return closed_; }  // false: the recorder was stopped mid-run

    // Decodes the frames in order; false once they are all read.
    class Cursor {
      public:
        explicit Cursor(const Recording& r) : recording_(&r), at_(r.framesAt_) {
            last_.screen = {r.header_.width, r.header_.height};
        }
        bool Next(RecordedFrame* frame);
        int64_t index() const { return index_; }  // frames read so far

      private:
        const Recording* recording_;
        size_t at_;
        int64_t index_ = 0;
        RecordedFrame last_;
        std::array<uint32_t, 5> bits_{};
    };

  private:
    RecordingHeader header_;
    std::string data_;  // the inflated stream
    size_t framesAt_ = 0;
    int64_t frames_ = 0;
    bool closed_ = false;
};

}  // namespace engine
