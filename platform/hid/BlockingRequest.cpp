#include "platform/hid/BlockingRequest.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QSocketNotifier>

#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace platform {

namespace {

std::atomic<bool> requestsHandleEvents{true};

std::mutex endPauseMutex;
std::function<void()> endPause; // runs once, see SetRequestEndPauseForTests

// One request's result, written by the thread that runs it, and the wake-up of its caller. The
// wake-up is an event counter the outcome owns, which the caller's loop watches: the thread that
// runs the request touches nothing of the caller's, which may have seen the result, gone on and
// even ended the application (with its event dispatcher) before the wake-up is written.
struct Outcome {
    std::mutex mutex;
    bool done = false;
    long result = 0;
    std::chrono::steady_clock::time_point returnedAt;            // when the request returned
    const int wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK); // -1 when none could be had

    Outcome() = default;
    Outcome(const Outcome&) = delete;
    Outcome& operator=(const Outcome&) = delete;
    ~Outcome() {
        if (wakeFd >= 0) {
            ::close(wakeFd);
        }
    }

    void finish(long value, std::chrono::steady_clock::time_point at) {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            result = value;
            returnedAt = at;
            done = true;
        }
        std::function<void()> pause;
        {
            const std::lock_guard<std::mutex> lock(endPauseMutex);
            pause = std::exchange(endPause, nullptr);
        }
        if (pause) {
            pause();
        }
        // The counter stays readable until read, so a wake-up that comes before the caller
        // sleeps is not missed.
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wakeFd, &one, sizeof one);
    }
    bool isDone() {
        const std::lock_guard<std::mutex> lock(mutex);
        return done;
    }
};

// The thread that runs the requests, started on the first one and kept: starting a thread per
// request cost more than the request itself (a set-centre press took three times as long). It
// sleeps on a condition variable between requests. Never destroyed, so that no exit waits for it.
class RequestThread {
public:
    // Hands the request over unless the thread is still busy with another (a request made while
    // the caller of that one handles its events); false then.
    bool TryRun(const std::shared_ptr<Outcome>& outcome, const std::function<long()>& request) {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            if (m_busy) {
                return false;
            }
            m_busy = true;
            m_outcome = outcome;
            m_request = request;
        }
        if (!m_started) {
            m_started = true;
            std::thread([this] { Serve(); }).detach();
        }
        m_wake.notify_one();
        return true;
    }

private:
    void Serve() {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_request != nullptr; });
            const std::function<long()> request = std::exchange(m_request, nullptr);
            const std::shared_ptr<Outcome> outcome = std::exchange(m_outcome, nullptr);
            lock.unlock();
            const long result = request();
            const auto returnedAt = std::chrono::steady_clock::now();
            lock.lock();
            // Free before the caller hears of the result: its next request, often sent at
            // once, finds this thread ready for it.
            m_busy = false;
            lock.unlock();
            outcome->finish(result, returnedAt);
            lock.lock();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_started = false; // only the Qt thread hands requests over
    bool m_busy = false;
    std::function<long()> m_request;
    std::shared_ptr<Outcome> m_outcome;
};

RequestThread& SharedRequestThread() {
    static RequestThread* const thread = new RequestThread;
    return *thread;
}

} // namespace

long RunBlockingRequest(const std::function<long()>& request,
                        std::chrono::steady_clock::time_point* returnedAt) {
    const auto runHere = [&request, returnedAt] {
        const long result = request();
        if (returnedAt) {
            *returnedAt = std::chrono::steady_clock::now();
        }
        return result;
    };
    if (!QAbstractEventDispatcher::instance() || !requestsHandleEvents.load()) {
        return runHere();
    }
    auto outcome = std::make_shared<Outcome>();
    if (outcome->wakeFd < 0) {
        // Out of descriptors: the request blocks the events, as without a loop.
        return runHere();
    }
    QSocketNotifier woken(outcome->wakeFd, QSocketNotifier::Read);
    // The counter is never read: once it fired, the loop below sees the result, and a notifier
    // left on would wake every loop nested meanwhile again and again.
    QObject::connect(&woken, &QSocketNotifier::activated, [&woken] { woken.setEnabled(false); });
    std::thread ownThread;
    if (!SharedRequestThread().TryRun(outcome, request)) {
        ownThread = std::thread([outcome, request] {
            const long result = request();
            outcome->finish(result, std::chrono::steady_clock::now());
        });
    }
    while (!outcome->isDone()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    if (ownThread.joinable()) {
        ownThread.join();
    }
    if (returnedAt) {
        const std::lock_guard<std::mutex> lock(outcome->mutex);
        *returnedAt = outcome->returnedAt;
    }
    return outcome->result;
}

void SetBlockingRequestsHandleEvents(bool handle) {
    requestsHandleEvents.store(handle);
}

void SetRequestEndPauseForTests(std::function<void()> pause) {
    const std::lock_guard<std::mutex> lock(endPauseMutex);
    endPause = std::move(pause);
}

} // namespace platform
