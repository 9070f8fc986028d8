// A feature request that waits in the kernel (a USB device that stops answering holds it for
// usbhid's control timeout) must not stop the Qt thread: its events run meanwhile. And a node
// that goes while a request is in flight is closed only once the request has returned.
#include "platform/hid/BlockingRequest.h"
#include "platform/hid/linux/HidrawDevice.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>

namespace {

using namespace platform::hidraw;

// A gate the request waits at until an event on the Qt thread opens it. The wait is bounded
// only so that a request run without handling events (the fault) ends the test with a failure
// instead of hanging it; nothing here depends on how long anything takes.
class Gate {
public:
    void open() { m_open.set_value(); }
    bool passed() {
        return m_opened.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    }

private:
    std::promise<void> m_open;
    std::future<void> m_opened = m_open.get_future();
};

// Opens the gate from an event of the calling thread's loop.
void OpenFromAnEvent(Gate& gate, const std::function<void()>& alsoDo = {}) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&gate, alsoDo] {
            if (alsoDo)
                alsoDo();
            gate.open();
        },
        Qt::QueuedConnection);
}

TEST(BlockingRequest, TheCallingThreadHandlesItsEventsWhileTheRequestWaits) {
    Gate gate;
    OpenFromAnEvent(gate);
    std::thread::id ranOn;
    const long result = platform::RunBlockingRequest([&] {
        ranOn = std::this_thread::get_id();
        return gate.passed() ? 42L : -ETIMEDOUT;
    });
    EXPECT_EQ(result, 42) << "the event that ends the request never ran while it waited";
    EXPECT_NE(ranOn, std::this_thread::get_id());
    QCoreApplication::processEvents(); // an event still pending must not outlive its gate
}

TEST(BlockingRequest, OneThreadServesTheRequestsOneAfterAnother) {
    std::thread::id first;
    std::thread::id second;
    platform::RunBlockingRequest([&first] {
        first = std::this_thread::get_id();
        return 0L;
    });
    platform::RunBlockingRequest([&second] {
        second = std::this_thread::get_id();
        return 0L;
    });
    EXPECT_EQ(first, second) << "a thread was started for each request";
}

// A program may be started with its standard input closed: a request's wake-up counter then
// gets descriptor 0, and is used and closed like any other. The request is made while another
// is in flight, so that it runs on a thread of its own, which has ended (and let go of the
// counter) by the time the request returns.
TEST(BlockingRequest, AWakeUpCounterOnDescriptorZeroIsUsedAndClosed) {
    const int savedInput = ::dup(0);
    ASSERT_GE(savedInput, 0);
    Gate outerGate;
    std::atomic<bool> zeroTaken{false};
    std::thread::id ranOn;
    long inner = 0;
    bool zeroLeftOpen = true;
    bool restored = false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&] {
            if (::close(0) == 0) {
                inner = platform::RunBlockingRequest([&] {
                    zeroTaken = ::fcntl(0, F_GETFD) != -1;
                    ranOn = std::this_thread::get_id();
                    return 7L;
                });
                zeroLeftOpen = ::fcntl(0, F_GETFD) != -1;
                if (zeroLeftOpen)
                    ::close(0);
                restored = ::dup2(savedInput, 0) == 0;
            }
            outerGate.open();
        },
        Qt::QueuedConnection);
    const long outer =
        platform::RunBlockingRequest([&outerGate] { return outerGate.passed() ? 6L : -1L; });
    ::close(savedInput);
    EXPECT_EQ(outer, 6);
    ASSERT_TRUE(restored) << "standard input was not given back";
    ASSERT_TRUE(zeroTaken.load()) << "the counter did not get descriptor 0";
    EXPECT_EQ(inner, 7);
    EXPECT_NE(ranOn, std::this_thread::get_id()) << "descriptor 0 was taken for no counter";
    EXPECT_FALSE(zeroLeftOpen) << "the counter was left open";
    QCoreApplication::processEvents();
}

// A request made while another is in flight (from an event handled meanwhile, as a request to
// the indicator while the tracker's waits) runs beside it and ends first.
TEST(BlockingRequest, ARequestMadeWhileAnotherWaitsRunsBesideIt) {
    Gate outerGate;
    long inner = 0;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&] {
            inner = platform::RunBlockingRequest([] { return 5L; });
            outerGate.open();
        },
        Qt::QueuedConnection);
    const long outer =
        platform::RunBlockingRequest([&outerGate] { return outerGate.passed() ? 6L : -1L; });
    EXPECT_EQ(outer, 6);
    EXPECT_EQ(inner, 5);
    QCoreApplication::processEvents();
}

TEST(BlockingRequest, WithEventsSwitchedOffTheRequestRunsHereAndNothingElseRuns) {
    platform::SetBlockingRequestsHandleEvents(false);
    bool eventRan = false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&eventRan] { eventRan = true; }, Qt::QueuedConnection);
    std::thread::id ranOn;
    const long result = platform::RunBlockingRequest([&] {
        ranOn = std::this_thread::get_id();
        return 7L;
    });
    platform::SetBlockingRequestsHandleEvents(true);
    EXPECT_EQ(result, 7);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_FALSE(eventRan);
    QCoreApplication::processEvents(); // the queued event is not left for the next test
    EXPECT_TRUE(eventRan);
}

// A handle whose get-feature waits at a gate, as a USB request to a silent device waits in
// usbhid; it records whether it was closed while the request was still running.
struct SlowDeviceState {
    Gate gate;
    std::atomic<bool> inRequest{false};
    std::atomic<int> closed{0};
    std::atomic<int> closedDuringRequest{0};
    bool mayBlock = true;
};

class SlowHandle final : public HidrawHandle {
public:
    explicit SlowHandle(SlowDeviceState& state) : m_state(state) {}
    ~SlowHandle() override {
        ++m_state.closed;
        if (m_state.inRequest.load())
            ++m_state.closedDuringRequest;
    }
    long getFeature(uint8_t* buffer, std::size_t size) override {
        m_state.inRequest = true;
        const bool passed = m_state.gate.passed();
        buffer[1] = 0x5A;
        m_state.inRequest = false;
        return passed ? long(size) : -ETIMEDOUT;
    }
    long sendFeature(const uint8_t*, std::size_t size) override { return long(size); }
    bool mayBlock() const override { return m_state.mayBlock; }

private:
    SlowDeviceState& m_state;
};

HidrawNode TrackerNode() {
    HidrawNode node;
    node.path = QStringLiteral("/dev/hidraw0");
    node.featureReportLength = 65;
    return node;
}

TEST(BlockingRequest, ANodeThatGoesDuringTheRequestIsClosedOnceTheRequestReturns) {
    SlowDeviceState state;
    HidrawDevice device(TrackerNode());
    device.checkOut(std::make_unique<SlowHandle>(state));
    // The udev removal arrives while the request waits; the controller marks the device gone.
    OpenFromAnEvent(state.gate, [&device] { device.markUnplugged(); });
    uint8_t buffer[65] = {1};
    EXPECT_TRUE(device.getFeature(buffer, sizeof buffer)) << "error " << device.lastError();
    EXPECT_EQ(buffer[1], 0x5A);
    EXPECT_EQ(state.closed.load(), 1);
    EXPECT_EQ(state.closedDuringRequest.load(), 0) << "the handle was closed under the request";
    QCoreApplication::processEvents();
    EXPECT_FALSE(device.getFeature(buffer, sizeof buffer));
    EXPECT_EQ(device.lastError(), ENODEV);
}

TEST(BlockingRequest, AHandleThatNeverBlocksIsAskedOnTheCallingThread) {
    SlowDeviceState state;
    state.mayBlock = false;
    state.gate.open(); // nothing else could open it: no event runs during the request
    HidrawDevice device(TrackerNode());
    device.checkOut(std::make_unique<SlowHandle>(state));
    bool eventRan = false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&eventRan] { eventRan = true; }, Qt::QueuedConnection);
    uint8_t buffer[65] = {1};
    EXPECT_TRUE(device.getFeature(buffer, sizeof buffer));
    EXPECT_FALSE(eventRan);
    QCoreApplication::processEvents();
}

// A handle that counts the requests in flight on it at once. The first request, a get-feature,
// waits at the gate; a second one opens it, whether it reaches the handle beside the first (two
// in flight) or waits for its turn.
struct SharedHandleState {
    Gate getEntered; // opened once the get-feature has reached the handle
    Gate gate;
    std::once_flag gateOpened;
    std::atomic<int> inFlight{0};
    std::atomic<int> overlaps{0};
    std::atomic<int> waitedForTurn{0};
    std::mutex orderMutex;
    std::string order; // "get" and "set" as each request ended

    void openGate() {
        std::call_once(gateOpened, [this] { gate.open(); });
    }
    void enter() {
        if (inFlight.fetch_add(1) > 0)
            ++overlaps;
    }
    void leave(const char* what) {
        --inFlight;
        const std::lock_guard<std::mutex> lock(orderMutex);
        order += order.empty() ? what : std::string(",") + what;
    }
};

class SharedHandle final : public HidrawHandle {
public:
    explicit SharedHandle(SharedHandleState& state) : m_state(state) {}
    long getFeature(uint8_t* buffer, std::size_t size) override {
        m_state.enter();
        m_state.getEntered.open();
        const bool passed = m_state.gate.passed();
        buffer[1] = 0x5A;
        m_state.leave("get");
        return passed ? long(size) : -ETIMEDOUT;
    }
    long sendFeature(const uint8_t*, std::size_t size) override {
        m_state.enter();
        m_state.openGate();
        m_state.leave("set");
        return long(size);
    }
    bool mayBlock() const override { return true; }
    void waitingForTurn() override {
        ++m_state.waitedForTurn;
        m_state.openGate();
    }

private:
    SharedHandleState& m_state;
};

// While a request waits off the Qt thread, an event handled meanwhile sends to the same device:
// as the process's exit does with the events switched off (the off command on the Qt thread), or
// as a command does with them on (on a thread of its own). hidapi's handles take one request at
// a time, and a command must not land inside another request: the second waits for the first.
TEST(BlockingRequest, OneRequestAtATimeOnOneHandle) {
    for (const bool eventsDuringTheSecond : {false, true}) {
        SCOPED_TRACE(eventsDuringTheSecond ? "second request handles events"
                                           : "second request on the Qt thread, events off");
        SharedHandleState state;
        HidrawDevice device(TrackerNode());
        device.checkOut(std::make_unique<SharedHandle>(state));
        bool sent = false;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [&] {
                // The event may come before the requests' thread has begun the first request.
                ASSERT_TRUE(state.getEntered.passed());
                platform::SetBlockingRequestsHandleEvents(eventsDuringTheSecond);
                uint8_t report[65] = {1};
                sent = device.setFeature(report, sizeof report);
                platform::SetBlockingRequestsHandleEvents(true);
            },
            Qt::QueuedConnection);
        uint8_t buffer[65] = {1};
        EXPECT_TRUE(device.getFeature(buffer, sizeof buffer)) << "error " << device.lastError();
        QCoreApplication::processEvents();
        EXPECT_TRUE(sent) << "the second request never ran";
        EXPECT_EQ(state.overlaps.load(), 0) << "two requests in flight on one handle";
        EXPECT_EQ(state.waitedForTurn.load(), 1);
        EXPECT_EQ(state.order, "get,set");
    }
}

// The moment a request returned is taken on the thread that ran it, not when its caller hears of
// it: a wait that follows the device's answer counts from there. The pause between the result and
// the caller's wake-up stands for a wake-up that a busy machine puts off. With the events off the
// request runs here, and the moment lies between its end and the return.
TEST(BlockingRequest, TellsWhenTheRequestReturnedOnTheThreadThatRanIt) {
    using Clock = std::chrono::steady_clock;
    const auto ns = [](Clock::time_point t) { return t.time_since_epoch().count(); };
    for (const bool handleEvents : {true, false}) {
        SCOPED_TRACE(handleEvents ? "on the requests' thread" : "on the calling thread");
        platform::SetBlockingRequestsHandleEvents(handleEvents);
        std::atomic<Clock::rep> endedNs{0};
        std::atomic<Clock::rep> pausedNs{0};
        Gate gate;
        if (handleEvents) {
            platform::SetRequestEndPauseForTests([&pausedNs, ns] { pausedNs = ns(Clock::now()); });
            OpenFromAnEvent(gate); // the caller is in its loop when the request ends
        } else {
            gate.open();
        }
        Clock::time_point returnedAt;
        const long result = platform::RunBlockingRequest(
            [&] {
                const bool passed = gate.passed();
                endedNs = ns(Clock::now());
                return passed ? 3L : -ETIMEDOUT;
            },
            &returnedAt);
        const auto heardNs = ns(Clock::now());
        platform::SetBlockingRequestsHandleEvents(true);
        EXPECT_EQ(result, 3);
        EXPECT_GE(ns(returnedAt), endedNs.load());
        EXPECT_LE(ns(returnedAt), handleEvents ? pausedNs.load() : heardNs);
        QCoreApplication::processEvents();
    }
}

// The device tells when it answered its last request, and nothing once a request did not reach
// it, so that no wait counts from an answer that belongs to an earlier request.
TEST(BlockingRequest, TheDeviceTellsWhenItAnsweredOnlyForARequestThatReachedIt) {
    for (const bool mayBlock : {true, false}) {
        SCOPED_TRACE(mayBlock ? "request off the Qt thread" : "request on the Qt thread");
        SlowDeviceState state;
        state.mayBlock = mayBlock;
        state.gate.open();
        HidrawDevice device(TrackerNode());
        EXPECT_FALSE(device.lastAnswerTime().has_value());
        device.checkOut(std::make_unique<SlowHandle>(state));
        uint8_t buffer[65] = {1};
        const auto before = std::chrono::steady_clock::now();
        ASSERT_TRUE(device.getFeature(buffer, sizeof buffer));
        const auto after = std::chrono::steady_clock::now();
        ASSERT_TRUE(device.lastAnswerTime().has_value());
        EXPECT_GE(*device.lastAnswerTime(), before);
        EXPECT_LE(*device.lastAnswerTime(), after);
        ASSERT_TRUE(device.setFeature(buffer, sizeof buffer));
        EXPECT_GE(*device.lastAnswerTime(), after);
        EXPECT_FALSE(device.setFeature(buffer, 0)); // refused: nothing sent
        EXPECT_FALSE(device.lastAnswerTime().has_value());
        ASSERT_TRUE(device.getFeature(buffer, sizeof buffer));
        device.markUnplugged();
        EXPECT_FALSE(device.getFeature(buffer, sizeof buffer));
        EXPECT_FALSE(device.lastAnswerTime().has_value());
    }
}

} // namespace
