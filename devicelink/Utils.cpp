#include "devicelink/Utils.h"

#include "platform/hid/BlockingRequest.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <limits>
#include <thread>

namespace YnqUtils {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

void AppendHex(QString& out, uint8_t b) {
    out += QLatin1Char(kHexDigits[b >> 4]);
    out += QLatin1Char(kHexDigits[b & 0x0F]);
}

} // namespace

namespace {

std::atomic<bool> waitsHandleEvents{true};

using Clock = std::chrono::steady_clock;

// A kernel timer on the monotonic clock (the steady clock's) that fires at `deadline` to the
// nanosecond, as a descriptor the event loop can watch; fd is -1 when none could be had. Qt's
// timers count whole milliseconds, and under the GLib loop a wait's end came up to a millisecond or
// two late, on every wait of a device exchange.
struct DeadlineTimer {
    explicit DeadlineTimer(Clock::time_point deadline)
        : fd(::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK)) {
        if (fd < 0)
            return;
        const auto ns =
            std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch())
                .count();
        itimerspec at{};
        at.it_value.tv_sec = static_cast<time_t>(ns / 1000000000);
        at.it_value.tv_nsec = static_cast<long>(ns % 1000000000);
        if (::timerfd_settime(fd, TFD_TIMER_ABSTIME, &at, nullptr) < 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ~DeadlineTimer() {
        if (fd >= 0)
            ::close(fd);
    }
    DeadlineTimer(const DeadlineTimer&) = delete;
    DeadlineTimer& operator=(const DeadlineTimer&) = delete;

    int fd;
};

// Waits until `deadline` on a monotonic clock: wall-clock changes must not stretch or cut a device
// wait.
void WaitUntil(Clock::time_point deadline, const bool* stop) {
    const auto stopped = [stop] { return stop && *stop; };
    if (stopped())
        return;

    if (!QAbstractEventDispatcher::instance() || !waitsHandleEvents.load()) {
        // Nothing could (or may) run inside the wait on this thread, so it is a plain sleep.
        while (Clock::now() < deadline && !stopped())
            std::this_thread::sleep_until(deadline);
        return;
    }

    // The thread sleeps inside the event dispatcher until an event arrives; the deadline's timer is
    // the event that ends the wait. Events are handled as they come, including timers whose
    // handlers wait in a Delay of their own. An inner wait may handle this one's timer, and Qt's
    // timer may fire a little early, so the deadline is checked on the clock. processEvents rather
    // than a nested QEventLoop: events run at the loop level of the caller, as they always did here
    // (deferred deletions still wait for the outer loop), and a wait while the application quits
    // still sleeps (a nested loop's exec would return at once).
    Clock::time_point now = Clock::now();
    if (now >= deadline) {
        // The deadline passed before the wait (one counted from an earlier moment) or while it was
        // set up (a 1 ms wait on a loaded machine): handle what is pending, but start no timer,
        // since one with a negative time never fires and the wait below would never end.
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        return;
    }
    const DeadlineTimer due(deadline);
    if (due.fd >= 0) {
        QSocketNotifier fired(due.fd, QSocketNotifier::Read);
        // Once fired the timer stays readable: off, so that it wakes no loop nested meanwhile.
        QObject::connect(&fired, &QSocketNotifier::activated, &fired,
                         [&fired] { fired.setEnabled(false); });
        do {
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
            now = Clock::now();
        } while (now < deadline && !stopped() && fired.isEnabled());
        // Both timers run on the one monotonic clock, so the kernel's has fired only at or after
        // the deadline; should it ever be seen early, the rest is slept.
        while (Clock::now() < deadline && !stopped())
            std::this_thread::sleep_until(deadline);
        return;
    }
    // Without a descriptor: Qt's single-shot timer, started again while the deadline is not
    // reached.
    constexpr std::chrono::milliseconds kLongestTimer{std::numeric_limits<int>::max()};
    QTimer wake;
    wake.setTimerType(Qt::PreciseTimer);
    wake.setSingleShot(true);
    do {
        if (!wake.isActive())
            wake.start(std::min(std::chrono::ceil<std::chrono::milliseconds>(deadline - now),
                                kLongestTimer));
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        now = Clock::now();
    } while (now < deadline && !stopped());
}

void Wait(uint32_t milliseconds, const bool* stop) {
    if (milliseconds == 0)
        return;
    WaitUntil(Clock::now() + std::chrono::milliseconds(milliseconds), stop);
}

} // namespace

void Delay(uint32_t milliseconds) {
    Wait(milliseconds, nullptr);
}

void DelayUntil(std::chrono::steady_clock::time_point deadline) {
    WaitUntil(deadline, nullptr);
}

void DelayUnless(uint32_t milliseconds, const bool& stop) {
    Wait(milliseconds, &stop);
}

void SetWaitsHandleEvents(bool handle) {
    waitsHandleEvents.store(handle);
    platform::SetBlockingRequestsHandleEvents(handle);
}

uint16_t Crc16Update(uint16_t crc, uint8_t b) {
    crc ^= b;
    for (int i = 0; i < 8; ++i) {
        if (BitIsSet(crc, 0))
            crc = static_cast<uint16_t>((crc >> 1) ^ 0xA001);
        else
            crc = static_cast<uint16_t>(crc >> 1);
    }
    return crc;
}

bool Crc16Block(std::span<const uint8_t> data, uint16_t start, uint16_t endPos, uint16_t& crc) {
    crc = 0xFFFF;
    if (endPos == 0)
        return false;
    if (start > endPos - 1)
        return false;
    if (endPos > data.size())
        return false;
    for (std::size_t i = start; i < endPos; ++i)
        crc = Crc16Update(crc, data[i]);
    return true;
}

int HexDigitValue(char c) {
    for (int i = 0; i < 16; ++i) {
        if (kHexDigits[i] == c)
            return i;
    }
    return -1;
}

bool HexToInt(const QByteArray& s, int32_t& value) {
    uint32_t sum = 0;
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        char c = s[i];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        const int d = HexDigitValue(c);
        if (d < 0) {
            value = 0;
            return false;
        }
        // Digits beyond the eighth from the right fall outside 32 bits.
        const qsizetype shift = 4 * (n - 1 - i);
        if (shift < 32)
            sum += static_cast<uint32_t>(d) << shift;
    }
    value = static_cast<int32_t>(sum);
    return true;
}

QString HexBytes(std::span<const uint8_t> bytes) {
    QString out;
    out.reserve(static_cast<qsizetype>(bytes.size()) * 3);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0)
            out += QLatin1Char(' ');
        AppendHex(out, bytes[i]);
    }
    return out;
}

QString Hex2(uint8_t b) {
    QString out;
    AppendHex(out, b);
    return out;
}

QString Hex4(uint16_t w) {
    QString out;
    out.reserve(4);
    AppendHex(out, static_cast<uint8_t>(w >> 8));
    AppendHex(out, static_cast<uint8_t>(w & 0xFF));
    return out;
}

QString VersionText(uint16_t release) {
    QString out;
    out.reserve(5);
    AppendHex(out, static_cast<uint8_t>(release >> 8));
    out += QLatin1Char('.');
    AppendHex(out, static_cast<uint8_t>(release & 0xFF));
    return out;
}

} // namespace YnqUtils
