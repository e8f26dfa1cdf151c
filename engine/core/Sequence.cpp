#include "engine/core/Sequence.h"

#include <algorithm>
#include <mutex>

#include "engine/core/Assert.h"
#include "engine/core/Component.h"
#include "engine/core/Time.h"

namespace engine {

namespace {

// One free list per size class, threaded through the free blocks themselves.
struct FreeBlock {
    FreeBlock* next;
};

struct FramePool {
    // Worlds may run side by side on threads of their own; an uncontended lock costs far less
    // than the heap call it saves.
    std::mutex mutex;
    FreeBlock* free[SequenceFrames::kClasses] = {};
    std::size_t slab[SequenceFrames::kClasses] = {};  // blocks in the last slab of each class
    std::size_t made = 0;
    std::size_t spare = 0;
};

// Never destroyed: frames of sequences that outlive static destruction still have a home,
// and the spare blocks stay reachable from here.
FramePool& Pool() {
    static FramePool* pool = new FramePool;
    return *pool;
}

std::size_t ClassOf(std::size_t size) {
    return (size + SequenceFrames::kGranule - 1) / SequenceFrames::kGranule;
}

}  // namespace

void* SequenceFrames::Take(std::size_t size) {
    const std::size_t c = ClassOf(size);
    if (c == 0 || c > kClasses) return ::operator new(size);
    FramePool& pool = Pool();
    std::lock_guard lock(pool.mutex);
    if (FreeBlock* block = pool.free[c - 1]) {
        pool.free[c - 1] = block->next;
        --pool.spare;
        return block;
    }
    // An empty class gets a slab of blocks at once, each slab twice the last (up to a limit):
    // a level whose strikes grow in number reaches for the heap only a few times.
    const std::size_t block = c * kGranule;
    std::size_t& count = pool.slab[c - 1];
    count = count ? std::min(count * 2, kMostSlab) : kFirstSlab;
    auto* slab = static_cast<char*>(::operator new(block* count));
    for (std::size_t i = count - 1; i > 0; --i) {
        auto* spare = reinterpret_cast<FreeBlock*>(slab + i * block);
        spare->next = pool.free[c - 1];
        pool.free[c - 1] = spare;
    }
    pool.made += count;
    pool.spare += count - 1;
    return slab;
}

void SequenceFrames::Give(void* frame, std::size_t size) noexcept {
    const std::size_t c = ClassOf(size);
    if (c == 0 || c > kClasses) {
        ::operator delete(frame);
        return;
    }
    FramePool& pool = Pool();
    std::lock_guard lock(pool.mutex);
    auto* block = static_cast<FreeBlock*>(frame);
    block->next = pool.free[c - 1];
    pool.free[c - 1] = block;
    ++pool.spare;
}

std::size_t SequenceFrames::made() {
    std::lock_guard lock(Pool().mutex);
    return Pool().made;
}

std::size_t SequenceFrames::spare() {
    std::lock_guard lock(Pool().mutex);
    return Pool().spare;
}

std::coroutine_handle<> Sequence::FinalAwaiter::await_suspend(Handle h) noexcept {
    auto& p = h.promise();
    // A child that failed does not hand back to its parent: the whole sequence ends.
    if (p.continuation && !p.state->error) return p.continuation;
    p.state->finished = true;
    return std::noop_coroutine();
}

void Sequence::WaitAwaiter::await_suspend(std::coroutine_handle<> h) noexcept {
    const Time& t = state->runner->time();
    state->resumeAt = h;
    state->wait = kind;
    state->wakeFrame = t.frameCount + 1;
    state->wakeTime = kind == SequenceState::Wait::Time ? t.time + seconds : 0;
}

void SequenceRunner::Reserve(size_t count) {
    // Either list may come to hold every sequence there is room for.
    const size_t total = states_.size() + spare_.size() + count;
    states_.reserve(total);
    spare_.reserve(total);
    for (size_t i = 0; i < count; ++i) spare_.push_back(std::make_unique<SequenceState>());
}

SequenceRunner::~SequenceRunner() {
    Clear();
}

void SequenceRunner::Clear() {
    for (auto& s : states_)
        if (s->root) s->root.destroy();
    states_.clear();
    spare_.clear();
}

void SequenceRunner::Start(Behaviour& owner, Sequence sequence, const char* name) {
    // The owner's end is what ends its sequences: a destroyed one would leave this one running.
    DEADGAZE_ASSERT(AnyComponentRef(&owner).get() == &owner,
                    "a sequence started for a behaviour destroyed or in no world");
    if (!sequence) return;
    if (spare_.empty()) Reserve(kStateBatch);
    std::unique_ptr<SequenceState> state = std::move(spare_.back());
    spare_.pop_back();
    *state = SequenceState{};
    state->runner = this;
    state->owner = AnyComponentRef(&owner);
    state->behaviour = &owner;
    state->epoch = owner.sequenceEpoch_;
    state->name = name;
    auto h = sequence.release();
    h.promise().state = state.get();
    state->root = h;
    state->resumeAt = h;
    SequenceState& s = *state;
    states_.push_back(std::move(state));
    Resume(s);
}

void SequenceRunner::StopAll(Behaviour& owner) {
    // The owner's epoch moves on; its sequences notice when they are next due.
    ++owner.sequenceEpoch_;
}

bool SequenceRunner::Due(const SequenceState& s) const {
    if (s.finished || s.cancelled || s.running) return false;
    if (time_.frameCount < s.wakeFrame) return false;
    // A small tolerance: fifty frames of 0.02 s add up to a hair under one second in floats.
    if (s.wait == SequenceState::Wait::Time) return time_.time + 1e-6 >= s.wakeTime;
    return true;
}

void SequenceRunner::Resume(SequenceState& s) {
    DEADGAZE_ASSERT(!s.running, "a sequence resumed from inside itself");
    s.wait = SequenceState::Wait::None;
    s.running = true;
    s.resumeAt.resume();
    s.running = false;
    if (s.error) {
        s.finished = true;
        std::exception_ptr e = std::exchange(s.error, nullptr);
        std::rethrow_exception(e);
    }
}

void SequenceRunner::ResumeDue() {
    // Sequences started while resuming are appended and wait at least until the next frame.
    for (size_t i = 0; i < states_.size(); ++i) {
        SequenceState& s = *states_[i];
        if (!s.owner || s.behaviour->sequenceEpoch_ != s.epoch) s.cancelled = true;
        if (!Due(s)) continue;
        try {
            Resume(s);
        } catch (...) {
            if (reporter_) reporter_(s, std::current_exception());
        }
    }
    Compact();
}

void SequenceRunner::Compact() {
    auto dead = [](const std::unique_ptr<SequenceState>& s) {
        if (s->running) return false;
        return s->finished || s->cancelled || !s->owner || s->behaviour->sequenceEpoch_ != s->epoch;
    };
    bool any = false;
    for (auto& s : states_)
        if (dead(s)) {
            s->root.destroy();
            s->root = {};
            any = true;
        }
    if (!any) return;
    // Keep the order of the live ones; the ended ones' bookkeeping waits for the next start.
    size_t kept = 0;
    for (size_t i = 0; i < states_.size(); ++i) {
        if (states_[i]->root) {
            if (kept != i) states_[kept] = std::move(states_[i]);
            ++kept;
        } else
            spare_.push_back(std::move(states_[i]));
    }
    states_.resize(kept);
}

}  // namespace engine
