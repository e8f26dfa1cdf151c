#include "engine/core/Sequence.h"

#include <algorithm>

#include "engine/core/Component.h"
#include "engine/core/Time.h"

namespace engine {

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

SequenceRunner::~SequenceRunner() {
    Clear();
}

void SequenceRunner::Clear() {
    for (auto& s : states_)
        if (s->root) s->root.destroy();
    states_.clear();
}

void SequenceRunner::Start(Behaviour& owner, Sequence sequence, const char* name) {
    if (!sequence) return;
    auto state = std::make_unique<SequenceState>();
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
    if (any)
        states_.erase(
            std::remove_if(states_.begin(), states_.end(), [](const auto& s) { return !s->root; }),
            states_.end());
}

}  // namespace engine
