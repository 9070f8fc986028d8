#include "core/ExchangeGuard.h"

#include <algorithm>
#include <utility>

namespace core {

bool ExchangeGuard::Busy(Channel channel) const {
    return state(channel).busy;
}

bool ExchangeGuard::Draining() const {
    return std::any_of(states_.cbegin(), states_.cend(), [](const State& s) { return s.draining; });
}

std::size_t ExchangeGuard::Pending(Channel channel) const {
    return state(channel).queue.size();
}

bool ExchangeGuard::RunOrDefer(Channel channel, std::function<void()> work) {
    if (DeferIfBusy(channel, work))
        return false;
    work();
    return true;
}

bool ExchangeGuard::DeferIfBusy(Channel channel, std::function<void()> work) {
    State& s = state(channel);
    if (!s.busy)
        return false;
    s.queue.push_back(Work{0, std::move(work)});
    return true;
}

bool ExchangeGuard::DeferMerged(Channel channel, int key, std::function<void()> work) {
    State& s = state(channel);
    if (key != 0 && std::any_of(s.queue.cbegin(), s.queue.cend(),
                                [key](const Work& queued) { return queued.key == key; }))
        return true;
    if (!s.busy)
        return false;
    s.queue.push_back(Work{key, std::move(work)});
    return true;
}

void ExchangeGuard::DropPending() {
    for (State& s : states_)
        s.queue.clear();
}

void ExchangeGuard::Abandon() {
    for (State& s : states_)
        s = State{};
}

void ExchangeGuard::Drain(Channel channel) {
    State& s = state(channel);
    // A work run by the loop below ends its exchange before it returns here; the loop goes on
    // with the queue then. Draining from that end as well would put every waiting work one stack
    // level above the one before it.
    if (s.draining)
        return;
    s.draining = true;
    while (!s.busy && !s.queue.empty()) {
        // The work runs as if it had just been started: it holds the channel through its own
        // Scope, and what it queues meanwhile runs after it, in this same loop.
        const std::function<void()> work = std::move(s.queue.front().run);
        s.queue.pop_front();
        work();
    }
    s.draining = false;
}

ExchangeGuard::Scope::Scope(ExchangeGuard& guard, Channel channel)
    : guard_(guard), channel_(channel) {
    guard_.state(channel_).busy = true;
}

ExchangeGuard::Scope::~Scope() {
    guard_.state(channel_).busy = false;
    if (guard_.OnReleased)
        guard_.OnReleased(channel_);
    guard_.Drain(channel_);
}

} // namespace core
