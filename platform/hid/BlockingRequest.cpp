#include "platform/hid/BlockingRequest.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace platform {

namespace {

std::atomic<bool> requestsHandleEvents{true};

// One request's result, written by the thread that runs it.
struct Outcome {
    std::mutex mutex;
    bool done = false;
    long result = 0;

    void finish(long value, QAbstractEventDispatcher* dispatcher) {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            result = value;
            done = true;
        }
        // A wake-up that comes before the caller sleeps is kept by the dispatcher, so the
        // caller's loop cannot miss it.
        dispatcher->wakeUp();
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
    bool TryRun(const std::shared_ptr<Outcome>& outcome, const std::function<long()>& request,
                QAbstractEventDispatcher* dispatcher) {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            if (m_busy) {
                return false;
            }
            m_busy = true;
            m_outcome = outcome;
            m_request = request;
            m_dispatcher = dispatcher;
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
            QAbstractEventDispatcher* dispatcher = m_dispatcher;
            lock.unlock();
            const long result = request();
            lock.lock();
            // Free before the caller hears of the result: its next request, often sent at
            // once, finds this thread ready for it.
            m_busy = false;
            lock.unlock();
            outcome->finish(result, dispatcher);
            lock.lock();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_started = false; // only the Qt thread hands requests over
    bool m_busy = false;
    std::function<long()> m_request;
    std::shared_ptr<Outcome> m_outcome;
    QAbstractEventDispatcher* m_dispatcher = nullptr;
};

RequestThread& SharedRequestThread() {
    static RequestThread* const thread = new RequestThread;
    return *thread;
}

} // namespace

long RunBlockingRequest(const std::function<long()>& request) {
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher || !requestsHandleEvents.load()) {
        return request();
    }
    auto outcome = std::make_shared<Outcome>();
    std::thread ownThread;
    if (!SharedRequestThread().TryRun(outcome, request, dispatcher)) {
        ownThread =
            std::thread([outcome, request, dispatcher] { outcome->finish(request(), dispatcher); });
    }
    while (!outcome->isDone()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    if (ownThread.joinable()) {
        ownThread.join();
    }
    return outcome->result;
}

void SetBlockingRequestsHandleEvents(bool handle) {
    requestsHandleEvents.store(handle);
}

} // namespace platform
