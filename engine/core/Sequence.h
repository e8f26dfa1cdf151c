// Timed sequences: C++20 coroutines that read as a behaviour's steps in time order.
//
//   Sequence StageManager::FireTheRest() {
//       co_await Seconds(1);
//       ZombieContainer->SetActive(true);
//   }
//
// Behaviour::StartSequence runs the body up to its first wait within the call. A wait of
// Seconds(s) resumes on the first frame whose game time is at or after the start plus s (and
// never in the frame that started it); NextFrame() resumes in the next frame; awaiting another
// Sequence runs it at once and continues when it ends. A sequence ends after its last step,
// when stopped, or when its behaviour's object is destroyed; it keeps running while the object
// is inactive.
//
// Starting a sequence in a steady frame allocates nothing: coroutine frames come from a pool
// of blocks by size class, and the runner reuses the bookkeeping of ended sequences. Like the
// sequences themselves, a world's frames belong to the thread that runs it; the pool is shared
// by every world of the process, behind a lock.
#pragma once

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Ref.h"

namespace engine {

struct Time;
class Behaviour;
class SequenceRunner;

struct Seconds {
    explicit Seconds(double s) : seconds(s) {}
    double seconds;
};
struct NextFrame {};

// The bookkeeping of one running sequence, shared by it and the sequences it awaits.
struct SequenceState {
    enum class Wait { None, Time, Frame };
    SequenceRunner* runner = nullptr;
    std::coroutine_handle<> root;
    std::coroutine_handle<> resumeAt;
    Wait wait = Wait::None;
    double wakeTime = 0;
    int64_t wakeFrame = 0;
    AnyComponentRef owner;
    Behaviour* behaviour = nullptr;  // valid while owner is
    uint32_t epoch = 0;              // the owner's stop count when it started
    const char* name = "sequence";
    bool finished = false;
    bool running = false;
    bool cancelled = false;
    std::exception_ptr error;
};

class [[nodiscard]] Sequence {
  public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        std::coroutine_handle<> await_suspend(Handle h) noexcept;
        void await_resume() noexcept {}
    };
    struct WaitAwaiter {
        SequenceState* state;
        SequenceState::Wait kind;
        double seconds;
        bool await_ready() noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) noexcept;
        void await_resume() noexcept {}
    };
    struct ChildAwaiter;

    struct promise_type {
        // Coroutine frames are drawn from the frame pool (SequenceFrames).
        static void* operator new(std::size_t size);
        static void operator delete(void* frame, std::size_t size) noexcept;

        SequenceState* state = nullptr;
        std::coroutine_handle<> continuation;
        Sequence get_return_object() { return Sequence(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { state->error = std::current_exception(); }
        WaitAwaiter await_transform(Seconds s) {
            return {state, SequenceState::Wait::Time, s.seconds};
        }
        WaitAwaiter await_transform(NextFrame) { return {state, SequenceState::Wait::Frame, 0}; }
        ChildAwaiter await_transform(Sequence&& child);
    };

    Sequence() = default;
    Sequence(Sequence&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Sequence& operator=(Sequence&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    ~Sequence() {
        if (h_) h_.destroy();
    }
    explicit operator bool() const { return bool(h_); }
    Handle release() { return std::exchange(h_, {}); }

  private:
    friend struct ChildAwaiter;
    explicit Sequence(Handle h) : h_(h) {}
    Handle h_;
};

struct Sequence::ChildAwaiter {
    Sequence child;
    SequenceState* state;
    bool await_ready() noexcept { return !child.h_; }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<> parent) noexcept {
        child.h_.promise().state = state;
        child.h_.promise().continuation = parent;
        return child.h_;
    }
    void await_resume() noexcept {}
};

inline Sequence::ChildAwaiter Sequence::promise_type::await_transform(Sequence&& child) {
    return ChildAwaiter{std::move(child), state};
}

// The pool of coroutine frames: blocks of a few size classes, kept for reuse once freed.
// Frames larger than the biggest class come from the heap each time.
struct SequenceFrames {
    static constexpr std::size_t kGranule = 64;
    static constexpr std::size_t kClasses = 32;    // up to 2 KiB
    static constexpr std::size_t kFirstSlab = 16;  // blocks made at once for an empty class
    static constexpr std::size_t kMostSlab = 256;
    static void* Take(std::size_t size);
    static void Give(void* frame, std::size_t size) noexcept;
    // Blocks the pool has made and blocks waiting for reuse, for tests and benchmarks.
    static std::size_t made();
    static std::size_t spare();
};

inline void* Sequence::promise_type::operator new(std::size_t size) {
    return SequenceFrames::Take(size);
}
inline void Sequence::promise_type::operator delete(void* frame, std::size_t size) noexcept {
    SequenceFrames::Give(frame, size);
}

// Runs the world's sequences: started by behaviours, resumed once a frame.
class SequenceRunner {
  public:
    explicit SequenceRunner(const Time& time) : time_(time) {}
    ~SequenceRunner();
    SequenceRunner(const SequenceRunner&) = delete;
    SequenceRunner& operator=(const SequenceRunner&) = delete;

    // Runs the sequence up to its first wait. A SceneFault thrown before that wait reaches
    // the caller, like any fault of the calling callback.
    void Start(Behaviour& owner, Sequence sequence, const char* name = "sequence");
    void StopAll(Behaviour& owner);
    // Makes room for `count` more sequences running at once, so that starting them later
    // allocates no bookkeeping (their frames come from SequenceFrames).
    void Reserve(size_t count);
    // Resumes every sequence whose wait is over; a fault ends its sequence and goes to the
    // reporter.
    void ResumeDue();
    using FaultReporter = std::function<void(const SequenceState&, const std::exception_ptr&)>;
    void SetFaultReporter(FaultReporter reporter) { reporter_ = std::move(reporter); }
    size_t running() const { return states_.size(); }
    void Clear();

    const Time& time() const { return time_; }

  private:
    bool Due(const SequenceState& s) const;
    void Resume(SequenceState& s);  // rethrows the sequence's fault
    void Compact();
    static constexpr size_t kStateBatch = 16;  // bookkeeping made at once when none is spare
    const Time& time_;
    std::vector<std::unique_ptr<SequenceState>> states_;
    std::vector<std::unique_ptr<SequenceState>> spare_;  // bookkeeping of ended sequences
    FaultReporter reporter_;
};

}  // namespace engine
