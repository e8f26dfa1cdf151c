/*
 * Turns a run's header and frames into a compact binary file and back, checking every byte on the
 * way in. The Put functions append values to a string, and RecordingWriter compresses each such
 * string and pushes it to disk before returning. Reader and the Read functions undo this in the
 * same field order, so a change on one side needs its twin on the other and a new format number.
 * Frames are differences, so writer, Parse and Cursor must start from the same state: the header's
 * screen size, zeroed pose and time step bits, a still head, no recentring. Parse decodes the
 * whole file once to validate it; Cursor then decodes the kept data again, frame by frame, as the
 * replay asks.
 */
#include "engine/replay/Recording.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "engine/core/Files.h"

namespace engine {

namespace {

// Parse wants these bytes exactly, so a copy that rewrote the line ending inside them is refused
// as a foreign file.
constexpr char kMagic[8] = {'D', 'G', 'R', 'E', 'C', '\r', '\n', '\x1a'};
// 8 bytes of mark and 2 of version make 10 uncompressed bytes; the zlib stream starts right after
// them.
constexpr size_t kPrefix = sizeof kMagic + 2;

// A frame's flags: what follows the flag byte, in this order.
enum : uint8_t {
    kDt = 1,          // the time step changed: its bits XOR the last one's
    kPose = 2,        // the head took a pose as read...
    kNew = 4,         // ...a new one: four floats, each's bits XOR the last pose's; or with
                      // kMouseLook, a mouse look set now: sensitivity, yaw, pitch
    kScreen = 8,      // the screen's new size
    kLoader = 16,     // the loader's takes
    kHeading = 32,    // the recentring changed: the degrees it takes off the heading
    kMouseLook = 64,  // the head followed a mouse look
    kEvents = 128,    // a count, then the events
    kEnd = 0xff,      // the closing mark (never a frame: a head is a pose or a mouse look)
};
// The time step's bits are kept after the pose's four.
constexpr size_t kDtBits = 4;

// This limit and the one on names hold on both sides: the writer cuts to them and the reader
// refuses more, so lowering one makes older files unreadable.
constexpr size_t kMaxEvents = 4096;  // in one frame
constexpr size_t kMaxKeyName = 32;   // a key's or an axis's name
constexpr size_t kMaxSettings = 64;
constexpr float kMaxCoordinate = 1e7f;  // pixels of a position or a movement

// ---- encoding ----------------------------------------------------------------------------

void PutU8(std::string& out, uint8_t v) {
    out.push_back(char(v));
}

// Seven bits a byte, lowest first, with the top bit set while more follow. 300 becomes 0xAC 0x02:
// the low seven bits 0x2C with the top bit set, then 300 >> 7 = 2.
void PutVarint(std::string& out, uint64_t v) {
    while (v >= 0x80) {
        out.push_back(char(uint8_t(v) | 0x80));
        v >>= 7;
    }
    out.push_back(char(v));
}

// Folds the sign into the lowest bit so that small negative numbers stay short: 0, -1, 1, -2
// become 0, 1, 2, 3. Written as plain 64-bit values, negative ones would take ten bytes each.
void PutSigned(std::string& out, int64_t v) {
    PutVarint(out, (uint64_t(v) << 1) ^ uint64_t(v >> 63));
}

// Shifts rather than a memory copy, so the file is little-endian whatever the machine's byte
// order.
void PutU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(char(uint8_t(v >> (8 * i))));
}

void PutF32(std::string& out, float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    PutU32(out, bits);
}

// Copies the representation instead of converting the value, so -0 and the last mantissa bit
// survive the trip.
uint32_t BitsOf(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

float FloatOf(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// A coordinate: a whole number of pixels (what a mouse gives) as a small number, any other
// float as its bits.
void PutCoordinate(std::string& out, float f) {
    // The whole-number form is for floats that an integer gives back exactly. Up to 2^24 every
    // whole number has its own float; -0 would come back as +0, so it goes as bits, as do
    // fractions, infinities and NaN.
    if (f == std::trunc(f) && std::abs(f) <= 16777216.f && !(f == 0 && std::signbit(f))) {
        const int64_t i = int64_t(f);
        // The lowest bit tells the two forms apart: 0 here, 1 for raw bits. A movement of 5 folds
        // to 10 and is written as 20, one byte; whole numbers from -32 to 31 all fit in one byte.
        PutVarint(out, ((uint64_t(i) << 1) ^ uint64_t(i >> 63)) << 1);
    } else {
        // 0.5 has the bits 0x3F000000 and is written as 0x7E000001. The shift is done in 64 bits
        // because the result can need 33.
        PutVarint(out, (uint64_t(BitsOf(f)) << 1) | 1);
    }
}

void PutString(std::string& out, std::string_view s) {
    PutVarint(out, s.size());
    out.append(s);
}

// The order w, x, y, z is the order in the file and in the first four slots of the kept bits;
// ReadFrame builds its quaternion from the same order.
std::array<uint32_t, 4> PoseBits(const glm::quat& q) {
    return {BitsOf(q.w), BitsOf(q.x), BitsOf(q.y), BitsOf(q.z)};
}

void PutEvent(std::string& out, const InputEvent& e) {
    using T = InputEvent::Type;
    // The type's numeric value goes into the file, so renumbering InputEvent::Type changes what
    // existing recordings mean.
    PutU8(out, uint8_t(e.type));
    switch (e.type) {
        case T::KeyDown:
        case T::KeyUp:
            PutString(out, e.key.substr(0, kMaxKeyName));
            return;
        case T::Axis:
            PutString(out, e.key.substr(0, kMaxKeyName));
            PutF32(out, e.value);
            return;
        case T::MouseMove:
            PutCoordinate(out, e.delta.x);
            PutCoordinate(out, e.delta.y);
            return;
        case T::MouseTo:
            PutCoordinate(out, e.position.x);
            PutCoordinate(out, e.position.y);
            return;
        case T::MouseDown:
        case T::MouseUp:
            PutSigned(out, e.button);
            return;
        case T::TouchDown:
        case T::TouchMove:
            PutSigned(out, e.finger);
            PutCoordinate(out, e.position.x);
            PutCoordinate(out, e.position.y);
            return;
        case T::TouchUp:
            PutSigned(out, e.finger);
            return;
    }
}

// Has no field tags or lengths of its own: ReadHeader finds each field only by its place, so the
// order and the widths here are the format.
void PutHeader(std::string& out, const RecordingHeader& h) {
    PutU8(out, uint8_t(h.kind));
    PutString(out, h.gameVersion);
    PutString(out, h.buildId);
    PutVarint(out, h.seed);
    PutString(out, h.scene);
    PutVarint(out, h.settings.size());
    for (const RecordedSetting& s : h.settings) {
        PutString(out, s.key);
        if (const int* i = std::get_if<int>(&s.value)) {
            // The type byte, 0 for an int and 1 for a float, tells ReadHeader how to take the four
            // bytes after it.
            PutU8(out, 0);
            PutU32(out, uint32_t(*i));
        } else {
            PutU8(out, 1);
            PutF32(out, std::get<float>(s.value));
        }
    }
    PutVarint(out, uint64_t(h.width));
    PutVarint(out, uint64_t(h.height));
    PutSigned(out, h.rig);
    PutString(out, h.bot);
    PutU8(out, h.opensLinks ? 1 : 0);
}

// ---- decoding ----------------------------------------------------------------------------

// Reads values off the inflated stream. The first problem sticks: `short_` when the bytes ran
// out (a truncated file), else `bad_` with what was wrong.
struct Reader {
    // Holds a view and copies nothing, so the bytes must outlive the reader.
    Reader(std::string_view bytes, size_t from = 0) : s(bytes), at(from) {}
    std::string_view s;
    size_t at = 0;
    bool short_ = false;
    std::string bad_;

    bool ok() const { return !short_ && bad_.empty(); }
    // Keeps the first problem only. What is read after a failure is meaningless, and a later
    // complaint would hide the real cause.
    bool Fail(const std::string& what) {
        if (ok()) bad_ = what;
        return false;
    }
    // Compares with what is left instead of adding to `at`, so a huge `n` from a damaged file
    // cannot wrap around. `at` never passes the end, which keeps the subtraction valid.
    bool Need(size_t n) {
        if (!ok()) return false;
        if (s.size() - at < n) {
            short_ = true;
            return false;
        }
        return true;
    }
    // After a failure the reads give 0 and consume nothing, so callers can read several fields in
    // a row and test ok() once at the end.
    uint8_t U8() {
        if (!Need(1)) return 0;
        return uint8_t(s[at++]);
    }
    uint64_t Varint() {
        uint64_t v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (!Need(1)) return 0;
            const uint8_t b = uint8_t(s[at++]);
            // The tenth byte has room for bit 63 alone, so anything above 1 there would overflow,
            // and a set top bit would ask for an eleventh byte.
            if (shift == 63 && b > 1) break;
            v |= uint64_t(b & 0x7f) << shift;
            if (!(b & 0x80)) return v;
        }
        Fail("a number runs past 64 bits");
        return 0;
    }
    int64_t Signed() {
        const uint64_t v = Varint();
        // Undoes PutSigned: 3 gives 1 ^ -1 = -2, and 4 gives 2 ^ 0 = 2.
        return int64_t(v >> 1) ^ -int64_t(v & 1);
    }
    uint32_t U32() {
        if (!Need(4)) return 0;
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= uint32_t(uint8_t(s[at++])) << (8 * i);
        return v;
    }
    float F32() {
        const uint32_t bits = U32();
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    // A finite float within ±limit, else a failure naming it.
    float Finite(const char* what, float limit) {
        const float f = F32();
        // Stated as "not within" so that a NaN, for which every comparison is false, fails as
        // well.
        if (ok() && !(std::isfinite(f) && std::abs(f) <= limit))
            Fail(std::string(what) + " out of range");
        return f;
    }
    // A coordinate as PutCoordinate wrote it, finite and within ±limit.
    float Coordinate(const char* what, float limit) {
        const uint64_t v = Varint();
        float f = 0;
        if (v & 1) {
            // The varint can carry more than a float's 32 bits; without this check the cast below
            // would drop the extra ones and accept a damaged value.
            if (ok() && (v >> 1) > 0xffffffffu) Fail(std::string(what) + " out of range");
            f = FloatOf(uint32_t(v >> 1));
        } else {
            const uint64_t z = v >> 1;
            f = float(int64_t(z >> 1) ^ -int64_t(z & 1));
        }
        if (ok() && !(std::isfinite(f) && std::abs(f) <= limit))
            Fail(std::string(what) + " out of range");
        return f;
    }
    // 32 bits given as their XOR with `last`, which takes them.
    uint32_t Xor(uint32_t& last) {
        // If the last bits were 0x3F800000 and the new ones are 0x3F800003, the file holds just 3.
        // `last` takes the new bits, so each value must be read once and in order or all later
        // ones come out wrong.
        const uint64_t v = Varint();
        if (ok() && v > 0xffffffffu) Fail("a float's bits run past 32");
        last ^= uint32_t(v);
        return last;
    }
    int64_t Ranged(const char* what, int64_t least, int64_t most) {
        const int64_t v = Signed();
        if (ok() && (v < least || v > most)) Fail(std::string(what) + " out of range");
        return v;
    }
    uint64_t Count(const char* what, uint64_t most) {
        const uint64_t v = Varint();
        if (ok() && v > most) Fail(std::string(what) + " out of range");
        return v;
    }
    // A string of printable ASCII of at most `most` bytes.
    std::string Text(const char* what, size_t most) {
        const uint64_t n = Count(what, most);
        // This also stops after a failed Count, since Need is false once anything has failed; an
        // out-of-range length therefore never reaches substr.
        if (!Need(size_t(n))) return "";
        std::string t(s.substr(at, size_t(n)));
        at += size_t(n);
        for (char c : t)
            if (c < 0x20 || c > 0x7e) {
                Fail(std::string(what) + " is not printable text");
                return "";
            }
        return t;
    }
};

// A scene name is a plain file name stem: it picks a file in the asset folder and never leaves it.
bool IsSceneName(const std::string& name) {
    // The loop below accepts an empty name, so that case is ruled out here.
    if (name.empty() || name.size() > 64) return false;
    // With letters, digits, '_' and '-' alone there is no dot or separator to form a path with.
    // The cast matters because isalnum must not be given a negative char.
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')) return false;
    return true;
}

bool ReadHeader(Reader& r, RecordingHeader* h) {
    const uint8_t kind = r.U8();
    // Checked before the cast, so that `kind` holds one of the enum's named values once the header
    // is accepted.
    if (r.ok() && kind > uint8_t(RecordingHeader::Kind::Autoplay))
        return r.Fail("unknown kind of run");
    h->kind = RecordingHeader::Kind(kind);
    h->gameVersion = r.Text("the game's version", 64);
    h->buildId = r.Text("the build id", 128);
    h->seed = r.Varint();
    h->scene = r.Text("the scene", 64);
    if (r.ok() && !IsSceneName(h->scene)) return r.Fail("the scene is not a plain name");
    const uint64_t n = r.Count("the number of settings", kMaxSettings);
    h->settings.clear();
    // Stops at the first failure instead of adding an empty setting for each one the count still
    // promises.
    for (uint64_t i = 0; i < n && r.ok(); ++i) {
        RecordedSetting s;
        s.key = r.Text("a setting's key", 64);
        const uint8_t type = r.U8();
        if (type == 0) {
            s.value = int(int32_t(r.U32()));
        } else if (type == 1) {
            s.value = r.Finite("a setting's value", 3.4e38f);
        } else {
            return r.Fail("a setting of unknown type");
        }
        h->settings.push_back(std::move(s));
    }
    h->width = int(r.Count("the screen's width", 16384));
    h->height = int(r.Count("the screen's height", 16384));
    // Count bounds only the top, so a zero size is caught here.
    if (r.ok() && (h->width < 1 || h->height < 1)) return r.Fail("the screen's size out of range");
    h->rig = int(r.Ranged("the rig", -1000000, 1000000));
    h->bot = r.Text("the bot", 32);
    const uint8_t links = r.U8();
    if (r.ok() && links > 1) return r.Fail("the links flag out of range");
    h->opensLinks = links == 1;
    return r.ok();
}

bool ReadEvent(Reader& r, InputEvent* e) {
    using T = InputEvent::Type;
    const uint8_t type = r.U8();
    // The switch below has no default, so an unknown type must be turned away first. The bound
    // takes TouchUp as the highest value; a type added above it has to move the bound.
    if (r.ok() && type > uint8_t(T::TouchUp)) return r.Fail("an input event of unknown type");
    *e = InputEvent{};
    e->type = T(type);
    switch (e->type) {
        case T::KeyDown:
        case T::KeyUp:
            e->key = r.Text("a key's name", kMaxKeyName);
            break;
        case T::Axis:
            e->key = r.Text("an axis's name", kMaxKeyName);
            e->value = r.Finite("an axis's value", 1.f);
            break;
        case T::MouseMove:
            e->delta.x = r.Coordinate("a mouse movement", kMaxCoordinate);
            e->delta.y = r.Coordinate("a mouse movement", kMaxCoordinate);
            break;
        case T::MouseTo:
            e->position.x = r.Coordinate("a pointer position", kMaxCoordinate);
            e->position.y = r.Coordinate("a pointer position", kMaxCoordinate);
            break;
        case T::MouseDown:
        case T::MouseUp:
            e->button = int(r.Ranged("a mouse button", 0, 15));
            break;
        case T::TouchDown:
        case T::TouchMove:
            e->finger = r.Signed();
            e->position.x = r.Coordinate("a touch position", kMaxCoordinate);
            e->position.y = r.Coordinate("a touch position", kMaxCoordinate);
            break;
        case T::TouchUp:
            e->finger = r.Signed();
            break;
    }
    return r.ok();
}

// One frame after its flag byte, told against the frame before (`f` holds it on entry, and
// `bits` the last pose's and time step's bits).
bool ReadFrame(Reader& r, uint8_t flags, RecordedFrame* f, std::array<uint32_t, 5>& bits) {
    using Head = RecordedFrame::Head;
    // A field whose flag is clear keeps the value `f` brought from the frame before, which is why
    // callers pass the same `f` and `bits` from frame to frame.
    if (flags & kDt) {
        f->dt = FloatOf(r.Xor(bits[kDtBits]));
        if (r.ok() && !(std::isfinite(f->dt) && f->dt >= 0 && f->dt <= 3600))
            return r.Fail("a time step out of range");
    }
    // Saved before `head` is overwritten: a pose or look without kNew is valid only if the
    // previous frame had the same kind of head.
    const Head before = f->head;
    // A look's start, the loader's takes and the events belong to one frame, so they are reset
    // here and below instead of carrying over.
    f->lookStart.reset();
    if ((flags & kPose) && (flags & kMouseLook)) return r.Fail("a frame with two heads");
    if (flags & kPose) {
        f->head = Head::Pose;
        // Without kNew the pose stays as the last frame left it. A head that goes still and then
        // takes a pose again needs kNew, even if the pose is the same one.
        if (flags & kNew) {
            float parts[4];
            for (size_t i = 0; i < 4; ++i) {
                parts[i] = FloatOf(r.Xor(bits[i]));
                if (r.ok() && !(std::isfinite(parts[i]) && std::abs(parts[i]) <= 2.f))
                    return r.Fail("a pose out of range");
            }
            f->pose = glm::quat(parts[0], parts[1], parts[2], parts[3]);
        } else if (before != Head::Pose) {
            return r.Fail("a pose kept from a frame that had none");
        }
    } else if (flags & kMouseLook) {
        f->head = Head::MouseLook;
        if (flags & kNew) {
            MouseLookStart look;
            look.sensitivity = r.Finite("a mouse look's sensitivity", 1e4f);
            look.yaw = r.Finite("a mouse look's heading", 1e4f);
            look.pitch = r.Finite("a mouse look's pitch", 1e4f);
            f->lookStart = look;
        } else if (before != Head::MouseLook) {
            return r.Fail("a mouse look kept from a frame that had none");
        }
    } else {
        if (flags & kNew) return r.Fail("a new head of no kind");
        f->head = Head::Still;
    }
    if (flags & kScreen) {
        f->screen.x = int(r.Count("the screen's width", 16384));
        f->screen.y = int(r.Count("the screen's height", 16384));
        if (r.ok() && (f->screen.x < 1 || f->screen.y < 1))
            return r.Fail("the screen's size out of range");
    }
    f->loaderTakes = flags & kLoader ? int(r.Count("the loader's takes", 16)) : 0;
    // Written whole, not as a difference, so an offset of 0 means the recentring has gone back to
    // none, while a clear flag means it has not changed.
    if (flags & kHeading) f->headingOffset = r.Finite("the recentring", 1e4f);
    f->events.clear();
    if (flags & kEvents) {
        const uint64_t n = r.Count("the number of input events", kMaxEvents);
        for (uint64_t i = 0; i < n && r.ok(); ++i) {
            f->events.emplace_back();
            ReadEvent(r, &f->events.back());
        }
    }
    return r.ok();
}

}  // namespace

// ---- writing -----------------------------------------------------------------------------

struct RecordingWriter::Stream {
    // `open` is set only after deflateInit succeeds, so the destructor never ends a stream that
    // was not started.
    z_stream z{};
    bool open = false;
    ~Stream() {
        if (open) deflateEnd(&z);
    }
};

RecordingWriter::~RecordingWriter() {
    Close();
}

std::unique_ptr<RecordingWriter> RecordingWriter::Create(const std::string& path,
                                                         const RecordingHeader& header,
                                                         std::string* error) {
    std::unique_ptr<RecordingWriter> w(new RecordingWriter());
    w->path_ = path;
    // A regular file only: a link there is not followed, a FIFO not waited on.
    std::string why;
    w->file_ = CreateRegularFile(path, &why);
    if (!w->file_) {
        if (error) *error = why;
        return nullptr;
    }
    w->z_ = std::make_unique<Stream>();
    if (deflateInit(&w->z_->z, Z_BEST_COMPRESSION) != Z_OK) {
        if (error) *error = "cannot start compressing";
        return nullptr;
    }
    w->z_->open = true;
    // Low byte first: format 1 is the bytes 1, 0, the way Parse puts them together.
    const uint8_t version[2] = {uint8_t(kRecordingFormat & 0xff), uint8_t(kRecordingFormat >> 8)};
    if (std::fwrite(kMagic, 1, sizeof kMagic, w->file_) != sizeof kMagic ||
        std::fwrite(version, 1, 2, w->file_) != 2) {
        if (error) *error = std::strerror(errno);
        return nullptr;
    }
    w->bytes_ = kPrefix;
    std::string raw;
    PutHeader(raw, header);
    // The first frame is compared with the header's size, so it carries a screen only if the size
    // has changed since. Parse and Cursor start from the same size.
    w->last_.screen = {header.width, header.height};
    // The header is flushed by itself, so a run stopped before its first frame still leaves a file
    // that reads, with no frames.
    w->Emit(raw, false);
    if (w->failed()) {
        if (error) *error = w->error_;
        return nullptr;
    }
    return w;
}

// Works out the flags first, then writes only the fields they name. A still first frame with a
// step of 0.5 and the header's screen takes six bytes before compression: the flags, then
// 0x3F000000 XOR 0 as a five-byte varint. The same frame again is the single byte 0.
void RecordingWriter::Write(const RecordedFrame& f) {
    using Head = RecordedFrame::Head;
    if (!file_ || failed()) return;
    std::string& raw = scratch_;
    raw.clear();
    const std::array<uint32_t, 4> pose = PoseBits(f.pose);
    const uint32_t dt = BitsOf(f.dt);
    uint8_t flags = 0;
    // Compared as bits, not as floats, because the reader rebuilds the bits: 0 and -0 are equal as
    // floats but differ here.
    if (dt != bits_[kDtBits]) flags |= kDt;
    if (f.head == Head::Pose) {
        flags |= kPose;
        if (last_.head != Head::Pose || !std::equal(pose.begin(), pose.end(), bits_.begin()))
            flags |= kNew;
    } else if (f.head == Head::MouseLook) {
        flags |= kMouseLook;
        // A look that goes on from a frame that had none starts here, as it stands.
        if (f.lookStart || last_.head != Head::MouseLook) flags |= kNew;
    }
    // An empty size, which ReadFrame would refuse, is left out, so a replay keeps the last size
    // that was written.
    if (f.screen != last_.screen && f.screen.x > 0 && f.screen.y > 0) flags |= kScreen;
    if (f.loaderTakes > 0) flags |= kLoader;
    if (BitsOf(f.headingOffset) != BitsOf(last_.headingOffset)) flags |= kHeading;
    if (!f.events.empty()) flags |= kEvents;
    PutU8(raw, flags);
    if (flags & kDt) PutVarint(raw, dt ^ bits_[kDtBits]);
    if ((flags & kPose) && (flags & kNew))
        for (size_t i = 0; i < 4; ++i) PutVarint(raw, pose[i] ^ bits_[i]);
    if ((flags & kMouseLook) && (flags & kNew)) {
        const MouseLookStart look = f.lookStart.value_or(MouseLookStart{});
        PutF32(raw, look.sensitivity);
        PutF32(raw, look.yaw);
        PutF32(raw, look.pitch);
    }
    if (flags & kScreen) {
        PutVarint(raw, uint64_t(f.screen.x));
        PutVarint(raw, uint64_t(f.screen.y));
    }
    if (flags & kLoader) PutVarint(raw, uint64_t(f.loaderTakes));
    if (flags & kHeading) PutF32(raw, f.headingOffset);
    if (flags & kEvents) {
        // The count must match the events that follow it, so both use the clipped number; events
        // past the limit are left out of the recording.
        const size_t n = std::min(f.events.size(), kMaxEvents);
        PutVarint(raw, n);
        for (size_t i = 0; i < n; ++i) PutEvent(raw, f.events[i]);
    }
    // From here the state moves to what the reader will hold after decoding this frame. It has to
    // come after the XORs above, which need the old bits.
    bits_[kDtBits] = dt;
    // A frame with no pose leaves the old pose bits in place, as ReadFrame does, so the next new
    // pose is a difference from the last one written.
    if (flags & kPose) std::copy(pose.begin(), pose.end(), bits_.begin());
    last_.head = f.head;
    last_.headingOffset = f.headingOffset;
    // Follows the last size written, not the last one seen: 1280x720, then 0x0, then 1280x720
    // writes nothing.
    if (flags & kScreen) last_.screen = f.screen;
    ++frames_;
    Emit(raw, false);
}

void RecordingWriter::Close() {
    // Makes a second call, such as the destructor's after an explicit Close, do nothing.
    if (!file_) return;
    // After a failure no closing mark is written, but the file handle is still released below.
    if (!failed()) {
        std::string raw;
        PutU8(raw, kEnd);
        // Parse compares this count with the frames it decoded.
        PutVarint(raw, uint64_t(frames_));
        Emit(raw, true);
    }
    // fclose can report a write error of its own; it is kept only if no earlier error is there to
    // explain more.
    if (std::fclose(file_) != 0 && !failed()) error_ = std::strerror(errno);
    file_ = nullptr;
}

// Compresses `raw` and hands it to the file at once: after a flush the file holds every byte of
// the frames so far, whatever becomes of the process.
void RecordingWriter::Emit(const std::string& raw, bool finish) {
    if (failed()) return;
    z_stream& z = z_->z;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
    z.avail_in = uInt(raw.size());
    unsigned char out[16384];
    int rc = Z_OK;
    // One call may not empty the compressor. A full output buffer means more may be waiting, and a
    // finish must go on until zlib reports the stream's end, or the checksum could be missing.
    do {
        z.next_out = out;
        z.avail_out = sizeof out;
        // A partial flush brings out all the input so far but keeps the compression history, so
        // frames that resemble earlier ones still shrink.
        rc = deflate(&z, finish ? Z_FINISH : Z_PARTIAL_FLUSH);
        if (rc == Z_STREAM_ERROR) {
            error_ = "compression failed";
            return;
        }
        const size_t n = sizeof out - z.avail_out;
        if (n && std::fwrite(out, 1, n, file_) != n) {
            error_ = std::strerror(errno);
            return;
        }
        bytes_ += n;
    } while (z.avail_out == 0 || (finish && rc != Z_STREAM_END));
    // fwrite may leave the bytes in the process's own buffer; this hands them to the system, where
    // they outlive a crash of the game.
    if (std::fflush(file_) != 0) error_ = std::strerror(errno);
}

// ---- reading -----------------------------------------------------------------------------

bool Recording::Load(const std::string& path, Recording* out, std::string* error) {
    std::string bytes, why;
    switch (ReadRegularFile(path, kRecordingMaxFileBytes, &bytes, &why)) {
        case FileRead::Ok:
            return Parse(bytes, out, error);
        case FileRead::TooLarge:
            *error = "larger than a recording can be (" +
                     std::to_string(kRecordingMaxFileBytes >> 20) + " MiB)";
            return false;
        default:
            *error = why;
            return false;
    }
}

// Builds the result in a local recording and moves it to `out` at the very end, so a failed parse
// leaves `out` as it was.
bool Recording::Parse(std::string_view bytes, Recording* out, std::string* error) {
    auto fail = [&](const std::string& what) {
        *error = what;
        return false;
    };
    // Repeated from Load for callers that bring their own bytes; it also keeps the length within
    // zlib's unsigned int further down.
    if (bytes.size() > kRecordingMaxFileBytes)
        return fail("larger than a recording can be (" +
                    std::to_string(kRecordingMaxFileBytes >> 20) + " MiB)");
    // The length comes first so that memcmp never reads past a short file.
    if (bytes.size() < sizeof kMagic || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
        return fail("not a deadgaze recording");
    if (bytes.size() < kPrefix) return fail("truncated: it ends in its format version");
    const unsigned format = uint8_t(bytes[8]) | unsigned(uint8_t(bytes[9])) << 8;
    if (format != kRecordingFormat)
        return fail("recording format " + std::to_string(format) + "; this game reads format " +
                    std::to_string(kRecordingFormat));

    // Inflate the whole stream, within the limit.
    Recording r;
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return fail("cannot start decompressing");
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data() + kPrefix));
    z.avail_in = uInt(bytes.size() - kPrefix);
    unsigned char chunk[65536];
    int rc = Z_OK;
    std::string problem;
    while (true) {
        z.next_out = chunk;
        z.avail_out = sizeof chunk;
        rc = inflate(&z, Z_NO_FLUSH);
        const size_t n = sizeof chunk - z.avail_out;
        // Tested before the append, so a small file that inflates enormously cannot grow the
        // buffer past the limit.
        if (r.data_.size() + n > kRecordingMaxDataBytes) {
            problem = "it holds more than a recording can (" +
                      std::to_string(kRecordingMaxDataBytes >> 20) + " MiB)";
            break;
        }
        r.data_.append(reinterpret_cast<char*>(chunk), n);
        if (rc == Z_STREAM_END) break;
        if (rc == Z_DATA_ERROR || rc == Z_NEED_DICT || rc == Z_MEM_ERROR) {
            problem = std::string("damaged: ") + (z.msg ? z.msg : "bad compressed data");
            break;
        }
        // Running out of input is no error yet: a killed recorder leaves a stream without an end.
        // If the output buffer was filled, zlib may hold more, so the loop goes round again.
        if (rc == Z_BUF_ERROR || (z.avail_in == 0 && z.avail_out != 0)) break;  // input ran out
    }
    // Reaching the stream's end also means that zlib has found the checksum to match the data.
    const bool ended = rc == Z_STREAM_END;
    const bool trailing = ended && z.avail_in > 0;
    inflateEnd(&z);
    if (!problem.empty()) return fail(problem);
    if (trailing) return fail("damaged: bytes after the end of the recording");

    Reader in(r.data_);
    if (!ReadHeader(in, &r.header_))
        return fail(in.short_ ? "truncated: it ends in its header" : "damaged: " + in.bad_);
    r.framesAt_ = in.at;

    // Every frame is checked now, so a replay never stops halfway on a bad one.
    RecordedFrame f;
    f.screen = {r.header_.width, r.header_.height};
    std::array<uint32_t, 5> bits{};
    while (true) {
        // The data ends exactly between two frames. That is a stopped recorder if the stream was
        // cut off too, but damage if the stream ended properly without a closing mark.
        if (in.at == in.s.size()) {
            if (ended) return fail("damaged: the stream ends without its closing mark");
            r.closed_ = false;  // the recorder was stopped: every whole frame counts
            break;
        }
        const uint8_t flags = in.U8();
        if (flags == kEnd) {
            const uint64_t count = in.Varint();
            if (in.short_) return fail("truncated: it ends in its closing mark");
            if (count != uint64_t(r.frames_))
                return fail("damaged: the closing mark counts " + std::to_string(count) +
                            " frames, the recording holds " + std::to_string(r.frames_));
            if (in.at != in.s.size()) return fail("damaged: data after the closing mark");
            // The closing mark is there but the stream's end is not, so the checksum was never
            // compared.
            if (!ended) return fail("truncated: it ends before its checksum");
            r.closed_ = true;
            break;
        }
        if (!ReadFrame(in, flags, &f, bits)) {
            // Counted from 1: a failure in the very first frame names frame 1.
            const std::string where = " in frame " + std::to_string(r.frames_ + 1);
            return fail(in.short_ ? "truncated" + where : "damaged" + where + ": " + in.bad_);
        }
        ++r.frames_;
    }
    *out = std::move(r);
    return true;
}

bool Recording::Cursor::Next(RecordedFrame* frame) {
    // Going by the count, not by the end of the data, keeps the closing mark from being decoded as
    // a frame.
    if (index_ >= recording_->frames_) return false;
    Reader in(recording_->data_, at_);
    const uint8_t flags = in.U8();
    // Decodes into the cursor's own `last_`, so the caller may alter the frame it gets without
    // upsetting the next difference. There is no way back to an earlier frame except through a new
    // cursor.
    if (!ReadFrame(in, flags, &last_, bits_)) return false;  // checked when parsed: cannot happen
    at_ = in.at;
    ++index_;
    *frame = last_;
    return true;
}

}  // namespace engine
