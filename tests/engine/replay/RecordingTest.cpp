// Recordings: every kind of frame comes back from the file to the bit; a file cut off as a
// killed recorder leaves it reads up to its last frame; and a foreign, damaged, truncated,
// oversized or out-of-range file is one line, never a replay. The recorder and the replayer meet
// a world at its input seam: a replayed world reads what the recorded one read, frame by frame.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/replay/Recorder.h"
#include "engine/replay/Recording.h"
#include "engine/ui/Screen.h"
#include "engine/xr/XR.h"

namespace {

using engine::InputEvent;
using engine::RecordedFrame;
using engine::Recording;
using engine::RecordingHeader;
using engine::RecordingWriter;
using ::testing::HasSubstr;
using T = InputEvent::Type;

struct TempFile {
    std::filesystem::path path;
    explicit TempFile(const std::string& what) {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        path = std::filesystem::temp_directory_path() /
               ("deadgaze-replay-" + std::to_string(::getpid()) + "-" + info->name() + "-" + what);
    }
    ~TempFile() {
        std::error_code ec;
        std::filesystem::remove(path, ec);
    }
    std::string str() const { return path.string(); }
    std::string Bytes() const {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

RecordingHeader Header() {
    RecordingHeader h;
    h.kind = RecordingHeader::Kind::Autoplay;
    h.gameVersion = "0.1.0";
    h.buildId = "00ff";
    h.seed = 0xfedcba9876543210ull;
    h.scene = "CountrySide";
    h.settings = {{"MoveMode", 2}, {"Speed", 3.f}, {"GDPR", -1}};
    h.width = 1280;
    h.height = 720;
    h.rig = 2;
    h.bot = "human";
    h.opensLinks = true;
    return h;
}

// Frames that between them use every flag and every kind of event: a pose that comes, stays,
// turns and goes; a mouse look that starts, goes on and starts again; a recentring; a screen
// resized; a loader heard from; time steps that change and repeat; whole and fractional pixels.
std::vector<RecordedFrame> Frames() {
    using Head = RecordedFrame::Head;
    std::vector<RecordedFrame> frames(14);
    for (auto& f : frames) {
        f.dt = 1.f / 60.f;
        f.screen = {1280, 720};
    }
    auto pose = [&](size_t i, glm::quat q) {
        frames[i].head = Head::Pose;
        frames[i].pose = q;
    };
    pose(1, glm::quat(0.9f, 0.1f, -0.3f, 0.2f));
    pose(2, frames[1].pose);
    pose(3, glm::quat(0.9f, 0.1f, -0.30001f, -0.f));
    frames[3].dt = 0.0337f;
    frames[4].screen = {1920, 1080};
    frames[4].loaderTakes = 1;
    pose(5, frames[3].pose);  // back after a frame without one
    pose(6, frames[3].pose);
    frames[6].dt = 1.f / 3.f;
    auto& ev = frames[7].events;
    ev.push_back(InputEvent::Key(true, "escape"));
    ev.push_back(InputEvent::Key(false, "w"));
    ev.push_back(InputEvent::AxisValue("Horizontal", -0.75f));
    ev.push_back(InputEvent::MouseMove({3.f, -2.f}));
    ev.push_back(InputEvent::MouseMove({0.5f, -0.f}));
    ev.push_back(InputEvent::MouseTo({640.f, 359.5f}));
    ev.push_back(InputEvent::MouseTo({-1048576.f, 3e6f}));
    ev.push_back(InputEvent::MouseButton(true, 0));
    ev.push_back(InputEvent::MouseButton(false, 2));
    ev.push_back(InputEvent::Touch(T::TouchDown, {10.25f, 20.f}, -7));
    ev.push_back(InputEvent::Touch(T::TouchMove, {11.f, 21.f}, 1ll << 40));
    ev.push_back(InputEvent::Touch(T::TouchUp, {0.f, 0.f}, -7));
    frames[8].events.push_back(InputEvent::Key(true, "space"));
    frames[9].head = Head::MouseLook;
    frames[9].lookStart = engine::MouseLookStart{2.f, 10.f, -5.f};
    frames[10].head = Head::MouseLook;
    frames[10].headingOffset = 37.5f;
    frames[10].events.push_back(InputEvent::MouseMove({-4.f, 1.f}));
    frames[11].head = Head::MouseLook;
    frames[11].headingOffset = 37.5f;
    frames[12].head = Head::MouseLook;  // a new look in place of the old one
    frames[12].lookStart = engine::MouseLookStart{1.5f, 0.f, 0.f};
    frames[12].headingOffset = 37.5f;
    frames[13].headingOffset = 37.5f;
    return frames;
}

// Writes the frames and closes the recording; `left`, when given, gets the file as it stood
// before the close: what a killed process leaves.
void Write(const TempFile& file, const std::vector<RecordedFrame>& frames,
           std::string* left = nullptr) {
    std::string error;
    auto w = RecordingWriter::Create(file.str(), Header(), &error);
    ASSERT_TRUE(w) << error;
    for (const auto& f : frames) w->Write(f);
    if (left) *left = file.Bytes();
    w->Close();
    ASSERT_FALSE(w->failed()) << w->error();
}

bool SameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// What a replay hands on of an event (the fields its type uses) is what was recorded.
void ExpectSameEvent(const InputEvent& got, const InputEvent& want, size_t i) {
    SCOPED_TRACE("event " + std::to_string(i));
    EXPECT_EQ(int(got.type), int(want.type));
    switch (want.type) {
        case T::KeyDown:
        case T::KeyUp:
            EXPECT_EQ(got.key, want.key);
            break;
        case T::Axis:
            EXPECT_EQ(got.key, want.key);
            EXPECT_TRUE(SameBits(got.value, want.value));
            break;
        case T::MouseMove:
            EXPECT_EQ(got.delta, want.delta);
            break;
        case T::MouseTo:
            EXPECT_EQ(got.position, want.position);
            break;
        case T::MouseDown:
        case T::MouseUp:
            EXPECT_EQ(got.button, want.button);
            break;
        case T::TouchDown:
        case T::TouchMove:
            EXPECT_EQ(got.finger, want.finger);
            EXPECT_EQ(got.position, want.position);
            break;
        case T::TouchUp:
            EXPECT_EQ(got.finger, want.finger);
            break;
    }
}

void ExpectSameFrames(const Recording& r, const std::vector<RecordedFrame>& want) {
    Recording::Cursor cursor(r);
    RecordedFrame f;
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        ASSERT_TRUE(cursor.Next(&f));
        EXPECT_TRUE(SameBits(f.dt, want[i].dt));
        ASSERT_EQ(int(f.head), int(want[i].head));
        if (f.head == RecordedFrame::Head::Pose) {
            for (int c = 0; c < 4; ++c) EXPECT_TRUE(SameBits(f.pose[c], want[i].pose[c]));
        }
        ASSERT_EQ(f.lookStart.has_value(), want[i].lookStart.has_value());
        if (f.lookStart) {
            EXPECT_EQ(f.lookStart->sensitivity, want[i].lookStart->sensitivity);
            EXPECT_EQ(f.lookStart->yaw, want[i].lookStart->yaw);
            EXPECT_EQ(f.lookStart->pitch, want[i].lookStart->pitch);
        }
        EXPECT_EQ(f.headingOffset, want[i].headingOffset);
        EXPECT_EQ(f.screen, want[i].screen);
        EXPECT_EQ(f.loaderTakes, want[i].loaderTakes);
        ASSERT_EQ(f.events.size(), want[i].events.size());
        for (size_t e = 0; e < f.events.size(); ++e)
            ExpectSameEvent(f.events[e], want[i].events[e], e);
    }
    EXPECT_FALSE(cursor.Next(&f));
}

TEST(Recording, EveryKindOfFrameComesBackToTheBit) {
    TempFile file("rec");
    const auto frames = Frames();
    Write(file, frames);
    Recording r;
    std::string error;
    ASSERT_TRUE(Recording::Load(file.str(), &r, &error)) << error;
    EXPECT_TRUE(r.closed());
    EXPECT_EQ(r.frameCount(), int64_t(frames.size()));
    const RecordingHeader& h = r.header();
    const RecordingHeader want = Header();
    EXPECT_EQ(int(h.kind), int(want.kind));
    EXPECT_EQ(h.gameVersion, want.gameVersion);
    EXPECT_EQ(h.buildId, want.buildId);
    EXPECT_EQ(h.seed, want.seed);
    EXPECT_EQ(h.scene, want.scene);
    ASSERT_EQ(h.settings.size(), want.settings.size());
    for (size_t i = 0; i < h.settings.size(); ++i) {
        EXPECT_EQ(h.settings[i].key, want.settings[i].key);
        EXPECT_EQ(h.settings[i].value, want.settings[i].value);
    }
    EXPECT_EQ(h.width, 1280);
    EXPECT_EQ(h.height, 720);
    EXPECT_EQ(h.rig, 2);
    EXPECT_EQ(h.bot, "human");
    EXPECT_TRUE(h.opensLinks);
    ExpectSameFrames(r, frames);
}

// Each frame is in the file once it is written: a recorder killed mid-run leaves every frame
// so far, and the file reads as an unclosed recording.
TEST(Recording, AKilledRecorderLeavesEveryFrameWritten) {
    TempFile file("rec");
    const auto frames = Frames();
    std::string left;
    Write(file, frames, &left);
    Recording r;
    std::string error;
    ASSERT_TRUE(Recording::Parse(left, &r, &error)) << error;
    EXPECT_FALSE(r.closed());
    ExpectSameFrames(r, frames);
}

std::string Refusal(const std::string& bytes) {
    Recording r;
    std::string error;
    if (Recording::Parse(bytes, &r, &error)) return "";
    EXPECT_EQ(error.find('\n'), std::string::npos) << "one line: " << error;
    return error;
}

TEST(Recording, AForeignFileOrAnotherFormatIsRefused) {
    TempFile file("rec");
    Write(file, Frames());
    std::string other = file.Bytes();
    other[8] = 2;
    const struct {
        const char* what;
        std::string bytes;
        const char* says;
    } cases[] = {
        {"empty", "", "not a deadgaze recording"},
        {"a picture", std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16),
         "not a deadgaze recording"},
        {"text", "at 0.5 press escape\n", "not a deadgaze recording"},
        {"only the magic", "DGREC\r\n\x1a", "truncated"},
        {"a later format", other, "recording format 2; this game reads format 1"},
    };
    for (const auto& c : cases) EXPECT_THAT(Refusal(c.bytes), HasSubstr(c.says)) << c.what;
}

// A closed recording carries the stream's checksum: a byte changed anywhere is found, unless it
// changed nothing that is read (the padding bits of the stream's last byte).
TEST(Recording, EveryChangedByteOfAClosedRecordingIsFound) {
    TempFile file("rec");
    Write(file, Frames());
    const std::string bytes = file.Bytes();
    int unread = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::string damaged = bytes;
        damaged[i] = char(damaged[i] ^ 0x20);
        Recording r;
        std::string error;
        if (!Recording::Parse(damaged, &r, &error)) continue;
        SCOPED_TRACE("byte " + std::to_string(i) + " of " + std::to_string(bytes.size()));
        ++unread;
        EXPECT_TRUE(r.closed());
        ExpectSameFrames(r, Frames());
    }
    EXPECT_LE(unread, 1);
}

// Cut anywhere, a closed recording is refused as truncated or damaged, or (cut where a frame
// ended) reads as an unclosed one holding the frames before the cut; never the whole run.
TEST(Recording, ACutFileIsRefusedOrReadsUpToTheCut) {
    TempFile file("rec");
    Write(file, Frames());
    const std::string bytes = file.Bytes();
    int refused = 0;
    for (size_t n = 0; n < bytes.size(); ++n) {
        Recording r;
        std::string error;
        if (Recording::Parse(bytes.substr(0, n), &r, &error)) {
            EXPECT_FALSE(r.closed()) << n;
            EXPECT_LE(r.frameCount(), int64_t(Frames().size())) << n;
        } else {
            ++refused;
            EXPECT_THAT(error, ::testing::AnyOf(HasSubstr("truncated"), HasSubstr("damaged"),
                                                HasSubstr("not a deadgaze recording")))
                << n;
        }
    }
    EXPECT_GT(refused, 0);
    // Without its checksum, a recording with its closing mark is truncated.
    EXPECT_THAT(Refusal(bytes.substr(0, bytes.size() - 4)), HasSubstr("truncated"));
}

// The raw stream of a recording (magic, version, then zlib of `raw`), for values the writer
// would never write.
std::string Crafted(const std::string& raw) {
    uLongf size = compressBound(uLong(raw.size()));
    std::string z(size, '\0');
    compress(reinterpret_cast<Bytef*>(z.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
             uLong(raw.size()));
    z.resize(size);
    return std::string("DGREC\r\n\x1a\x01\x00", 10) + z;
}

// A header: kind, version, build, seed, scene, no settings, the size, the rig, the bot, links.
std::string RawHeader(const std::string& scene, unsigned width = 100) {
    std::string h;
    h += '\x01';
    h += '\x05';
    h += "0.1.0";
    h += '\x00';
    h += '\x01';
    h += char(scene.size());
    h += scene;
    h += '\x00';
    h += char(width & 0x7f);  // one-byte varints: the tests keep to small sizes
    h += '\x64';
    h += '\x02';
    h += '\x00';  // no bot
    h += '\x00';
    return h;
}

TEST(Recording, ValuesOutOfRangeAreRefused) {
    const std::string ok = RawHeader("CountrySide");
    const std::string end = std::string("\xff\x00", 2);   // after no frame
    const std::string end1 = std::string("\xff\x01", 2);  // after one
    auto varint = [](uint64_t v) {
        std::string s;
        while (v >= 0x80) {
            s += char(uint8_t(v) | 0x80);
            v >>= 7;
        }
        return s + char(v);
    };
    auto f32 = [](float f) {
        std::string s(4, '\0');
        std::memcpy(s.data(), &f, 4);
        return s;
    };
    const struct {
        const char* what;
        std::string raw;
        const char* says;
    } cases[] = {
        {"a scene that climbs out of the asset folder", RawHeader("../../etc/passwd") + end,
         "the scene is not a plain name"},
        {"a scene with a slash", RawHeader("scenes/x") + end, "the scene is not a plain name"},
        {"no screen", RawHeader("start", 0) + end, "the screen's size out of range"},
        {"a time step that is not a number", ok + '\x01' + varint(0x7fc00000) + end, "a time step"},
        {"a negative time step", ok + '\x01' + varint(0xbf800000) + end, "a time step"},
        {"a time step past 32 bits", ok + '\x01' + varint(0x1ffffffffull) + end, "past 32"},
        {"two heads", ok + '\x42' + end, "a frame with two heads"},
        {"a pose kept from no pose", ok + '\x02' + end, "a pose kept from a frame that had none"},
        {"a mouse look kept from none", ok + '\x40' + end, "a mouse look kept from a frame"},
        {"a new head of no kind", ok + '\x04' + end, "a new head of no kind"},
        {"a pointer far off",
         ok + '\x80' + '\x01' + '\x04' + varint(uint64_t(200000000) << 2) + '\x00' + end,
         "a pointer position out of range"},
        {"an event of no known type", ok + '\x80' + '\x01' + '\x0a' + end, "unknown type"},
        {"a key name with a control character",
         ok + '\x80' + '\x01' + '\x00' + '\x02' + "a\n" + end, "not printable"},
        {"an axis pushed past the stick",
         ok + '\x80' + '\x01' + '\x02' + '\x01' + 'H' + f32(2.f) + end,
         "an axis's value out of range"},
        {"a closing mark that miscounts", ok + '\x00' + std::string("\xff\x05", 2),
         "the closing mark counts 5 frames, the recording holds 1"},
        {"bytes after the closing mark", ok + end + '\x00', "data after the closing mark"},
        {"a frame cut short", ok + '\x01' + "\x81", "truncated in frame 1"},
    };
    for (const auto& c : cases) EXPECT_THAT(Refusal(Crafted(c.raw)), HasSubstr(c.says)) << c.what;
    EXPECT_EQ(Refusal(Crafted(ok + '\x00' + end1)), "") << "the well-formed neighbour reads";
}

TEST(Recording, AFileOrAStreamBeyondTheLimitsIsRefused) {
    EXPECT_THAT(Refusal(std::string(engine::kRecordingMaxFileBytes + 1, 'D')),
                HasSubstr("larger than a recording can be"));
    // Steady frames are one zero byte each: a small file that would inflate past the limit.
    std::string zeros = RawHeader("start") + std::string(engine::kRecordingMaxDataBytes, '\0');
    const std::string bomb = Crafted(zeros);
    zeros.clear();
    ASSERT_LT(bomb.size(), engine::kRecordingMaxFileBytes);
    EXPECT_THAT(Refusal(bomb), HasSubstr("holds more than a recording can"));
}

// ---- the recorder and the replayer on a world ---------------------------------------------

// A head camera under a body, and the world's input and headset.
struct Rig {
    engine::World world;
    engine::GameObject& body = world.CreateObject("Player");
    engine::GameObject& camera = world.CreateObject("Main Camera", &body.transform());
    engine::Input& input = world.Service<engine::Input>();
    engine::XR& xr = world.Service<engine::XR>();
    Rig() { camera.SetTag("MainCamera"); }

    // What the frame read: the keys, the axes, the pointer, the head.
    std::string Seen() {
        std::ostringstream s;
        const glm::quat q = camera.transform().localRotation();
        s << input.GetKey("w") << input.GetKeyDown("escape") << input.GetMouseButton(0) << ' '
          << input.GetAxis("Horizontal") << ' ' << input.GetAxis("Mouse X") << ' '
          << input.mousePosition().x << ',' << input.mousePosition().y << ' ' << q.w << ',' << q.x
          << ',' << q.y << ',' << q.z << ' ' << world.Service<engine::Screen>().width;
        return s.str();
    }
};

TEST(Replayer, AReplayedWorldReadsWhatTheRecordedOneRead) {
    TempFile file("rec");
    std::vector<std::string> recorded;
    double recordedTime = 0;
    {
        Rig rig;
        std::string error;
        auto recorder = engine::Recorder::Start(rig.world, Header(), file.str(), &error);
        ASSERT_TRUE(recorder) << error;
        engine::ScriptedHeadPose* head = nullptr;
        for (int i = 0; i < 40; ++i) {
            const float dt = 1.f / float(50 + (i * 7) % 23);  // an uneven clock
            if (i == 3) rig.input.PressKey("w");
            if (i == 5) rig.input.PressKey("escape");
            if (i == 6) rig.input.ReleaseKey("escape");
            if (i == 8) rig.input.SetAxisRaw("Horizontal", 0.5f);
            if (i == 9) rig.input.MoveMouse(12, -3);
            if (i == 10) head = &rig.xr.UseHeadPose<engine::ScriptedHeadPose>();
            if (head) head->Set(float(i) * 3.3f, float(i % 5) - 2.f);
            if (i == 20) rig.input.Touch(true, {300, 200});
            if (i == 24) rig.input.Touch(false);
            if (i == 28) rig.world.Service<engine::Screen>().SetSize(800, 600);
            if (i == 30) {
                rig.xr.SetHeadPoseSource(nullptr);  // the head camera is left where it was
                head = nullptr;
                rig.camera.transform().SetLocalRotation(glm::quat(0.f, 1.f, 0.f, 0.f));
            }
            if (i == 32) rig.xr.UseHeadPose<engine::MouseLook>().yaw = 20;  // a person's head
            if (i >= 33 && i < 38) rig.input.MoveMouse(float(i % 4) * 7, -3);
            if (i == 36) rig.xr.Recenter();
            rig.world.Tick(dt);
            recorder->FrameDone(dt);
            recorded.push_back(rig.Seen());
        }
        recordedTime = rig.world.time().time;
    }
    Recording r;
    std::string error;
    ASSERT_TRUE(Recording::Load(file.str(), &r, &error)) << error;
    ASSERT_TRUE(r.closed());
    Rig rig;
    engine::Replayer replayer(rig.world, r);
    float dt = 0;
    std::vector<std::string> replayed;
    while (replayer.Next(&dt)) {
        if (replayed.size() == 30)
            rig.camera.transform().SetLocalRotation(glm::quat(0.f, 1.f, 0.f, 0.f));
        rig.world.Tick(dt);
        replayed.push_back(rig.Seen());
    }
    ASSERT_EQ(replayed.size(), recorded.size());
    for (size_t i = 0; i < recorded.size(); ++i)
        EXPECT_EQ(replayed[i], recorded[i]) << "frame " << i;
    EXPECT_EQ(rig.world.time().time, recordedTime);
}

}  // namespace
