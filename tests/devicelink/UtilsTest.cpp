#include "devicelink/Utils.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

using namespace YnqUtils;

namespace {

std::span<const uint8_t> Ascii(const char* s) {
    return {reinterpret_cast<const uint8_t*>(s), std::strlen(s)};
}

TEST(Crc16, CheckValueOfModbus) {
    uint16_t crc = 0;
    ASSERT_TRUE(Crc16Block(Ascii("123456789"), 0, 9, crc));
    EXPECT_EQ(crc, 0x4B37);
}

TEST(Crc16, RefusedRangesLeaveTheInitialValue) {
    struct Case {
        uint16_t start, end;
    };
    for (const Case c : {Case{0, 0}, Case{3, 3}, Case{5, 2}, Case{0, 10}}) {
        SCOPED_TRACE(testing::Message() << "start " << c.start << " end " << c.end);
        uint16_t crc = 0x1234;
        EXPECT_FALSE(Crc16Block(Ascii("123456789"), c.start, c.end, crc));
        EXPECT_EQ(crc, 0xFFFF);
    }
}

TEST(Crc16, BlockIsTheSequenceOfUpdates) {
    uint16_t block = 0;
    ASSERT_TRUE(Crc16Block(Ascii("123456789"), 2, 7, block));
    uint16_t step = 0xFFFF;
    for (char c : std::string("34567"))
        step = Crc16Update(step, static_cast<uint8_t>(c));
    EXPECT_EQ(block, step);
}

TEST(HexToInt, Table) {
    struct Case {
        const char* text;
        bool ok;
        int32_t value;
    };
    const Case cases[] = {
        {"1a", true, 26},
        {"1A", true, 26},
        {"1G", false, 0},
        {"", true, 0},
        {"FFFFFFFF", true, -1},
        {"0000FF", true, 255},
        {"C1DD38", true, 0xC1DD38},
        {"12 3", false, 0},
        {"-1", false, 0},
        // More than eight digits: only the last eight fit the 32-bit value.
        {"123456789", true, 0x23456789},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        int32_t v = 77;
        EXPECT_EQ(HexToInt(QByteArray(c.text), v), c.ok);
        EXPECT_EQ(v, c.value);
    }
}

TEST(HexDigitValue, OnlyUpperCaseDigits) {
    EXPECT_EQ(HexDigitValue('0'), 0);
    EXPECT_EQ(HexDigitValue('F'), 15);
    EXPECT_EQ(HexDigitValue('a'), -1);
    EXPECT_EQ(HexDigitValue('G'), -1);
}

TEST(Bits, SetAndTest) {
    uint8_t b = 0x05;
    SetBit(b, 7);
    SetBit(b, 6);
    EXPECT_EQ(b, 0xC5);
    EXPECT_TRUE(BitIsSet(0x8000, 15));
    EXPECT_FALSE(BitIsSet(0x7FFF, 15));
}

TEST(ClampToZero, NegativeAndZeroBecomeZero) {
    EXPECT_EQ(ClampToZero(-3), 0);
    EXPECT_EQ(ClampToZero(0), 0);
    EXPECT_EQ(ClampToZero(7), 7);
}

// --- the message-pumping wait ----------------------------------------------------------------

qint64 ElapsedNs(const QElapsedTimer& clock) {
    return clock.nsecsElapsed();
}
constexpr qint64 kNsPerMs = 1000000;

TEST(Delay, ZeroReturnsAtOnceWithoutHandlingEvents) {
    bool fired = false;
    QTimer::singleShot(0, [&] { fired = true; });
    Delay(0);
    EXPECT_FALSE(fired);
    QCoreApplication::processEvents(); // let the timer go before the next test
    EXPECT_TRUE(fired);
}

TEST(Delay, HandlesPendingEventsEvenForOneMillisecond) {
    bool fired = false;
    QTimer::singleShot(0, [&] { fired = true; });
    Delay(1);
    EXPECT_TRUE(fired);
}

TEST(Delay, WaitsAtLeastTheTimeAsked) {
    // The waits the device link uses, and 1 ms, the shortest one.
    for (const uint32_t ms : {1u, 10u, 16u, 24u, 50u}) {
        SCOPED_TRACE(testing::Message() << ms << " ms");
        QElapsedTimer clock;
        clock.start();
        Delay(ms);
        EXPECT_GE(ElapsedNs(clock), ms * kNsPerMs);
    }
}

TEST(Delay, TimersFireInsideTheWait) {
    QElapsedTimer clock;
    clock.start();
    qint64 firedAtNs = -1;
    QTimer::singleShot(10, Qt::PreciseTimer, [&] { firedAtNs = ElapsedNs(clock); });
    Delay(40);
    ASSERT_GE(firedAtNs, 0) << "the single-shot timer did not run inside the wait";
    EXPECT_LT(firedAtNs, ElapsedNs(clock));
}

TEST(Delay, ARepeatingTimerKeepsRunningWhileTheWaitGoesOn) {
    // A timer that falls due while the process is not running fires once when it runs again.
    // So only a wait whose first tick came at least two intervals before its deadline, and which
    // ended on time, must see a second tick; a wait that a loaded machine kept off the processor
    // at the start or across the deadline gets another try.
    constexpr int kIntervalMs = 5;
    constexpr uint32_t kWaitMs = 40;
    constexpr qint64 kIntervalNs = kIntervalMs * kNsPerMs;
    constexpr qint64 kWaitNs = kWaitMs * kNsPerMs;
    for (int attempt = 0; attempt < 50; ++attempt) {
        QElapsedTimer clock;
        clock.start();
        std::vector<qint64> tickNs;
        QTimer repeating;
        repeating.setTimerType(Qt::PreciseTimer);
        QObject::connect(&repeating, &QTimer::timeout, [&] { tickNs.push_back(ElapsedNs(clock)); });
        repeating.start(kIntervalMs);
        Delay(kWaitMs);
        const qint64 returnedAtNs = ElapsedNs(clock);
        repeating.stop();
        ASSERT_FALSE(tickNs.empty()) << "the repeating timer did not run inside the wait";
        const bool startedEarly = tickNs.front() + 2 * kIntervalNs <= kWaitNs;
        const bool endedOnTime = returnedAtNs <= kWaitNs + kIntervalNs;
        if (!startedEarly || !endedOnTime)
            continue;
        EXPECT_GE(tickNs.size(), 2u) << "first tick at " << tickNs.front() / 1000 << " µs";
        return;
    }
    GTEST_SKIP() << "the machine never ran this process early enough in the wait";
}

// A timer handler that waits itself, inside a wait: each wait honours its own deadline, and an
// inner wait that ends first does not end the outer one.
struct NestedCase {
    const char* what;
    uint32_t outerMs, innerStartMs, innerMs;
};

void PrintTo(const NestedCase& c, std::ostream* os) {
    *os << c.what;
}

class DelayNested : public testing::TestWithParam<NestedCase> {};

TEST_P(DelayNested, EachWaitHonoursItsOwnDeadline) {
    const NestedCase c = GetParam();
    QElapsedTimer clock;
    clock.start();
    qint64 innerStartNs = -1;
    qint64 innerEndNs = -1;
    QTimer::singleShot(c.innerStartMs, Qt::PreciseTimer, [&] {
        innerStartNs = ElapsedNs(clock);
        Delay(c.innerMs);
        innerEndNs = ElapsedNs(clock);
    });
    Delay(c.outerMs);
    const qint64 outerEndNs = ElapsedNs(clock);

    ASSERT_GE(innerStartNs, 0) << "the handler did not run inside the outer wait";
    ASSERT_GE(innerEndNs, 0) << "the outer wait returned in the middle of the inner one";
    EXPECT_GE(innerEndNs - innerStartNs, c.innerMs * kNsPerMs);
    EXPECT_GE(outerEndNs, c.outerMs * kNsPerMs);
    EXPECT_GE(outerEndNs, innerEndNs);
}

INSTANTIATE_TEST_SUITE_P(Cases, DelayNested,
                         testing::Values(NestedCase{"inner_ends_first", 80, 10, 20},
                                         NestedCase{"inner_outlasts_outer", 20, 5, 60},
                                         NestedCase{"inner_at_once", 30, 0, 10}),
                         [](const auto& instance) { return std::string(instance.param.what); });

// A wait that is cut short once the program leaves: the flag set before the wait, set by an
// event inside it, or never set (then it is the plain Delay).
struct DelayUnlessCase {
    const char* name;
    int setAfterMs; // -1: never set; 0: set before the wait
};

class DelayUnlessTest : public testing::TestWithParam<DelayUnlessCase> {};

TEST_P(DelayUnlessTest, EndsAtItsDeadlineOrOnceStopped) {
    constexpr uint32_t kWaitMs = 1500;
    const DelayUnlessCase c = GetParam();
    bool stop = c.setAfterMs == 0;
    if (c.setAfterMs > 0)
        QTimer::singleShot(c.setAfterMs, Qt::PreciseTimer, [&] { stop = true; });
    QElapsedTimer clock;
    clock.start();
    DelayUnless(kWaitMs, stop);
    const qint64 elapsedNs = ElapsedNs(clock);
    if (c.setAfterMs < 0) {
        EXPECT_GE(elapsedNs, kWaitMs * kNsPerMs);
    } else {
        EXPECT_TRUE(stop);
        EXPECT_GE(elapsedNs, c.setAfterMs * kNsPerMs);
        // Well before the deadline: the wait noticed the flag, it did not run out.
        EXPECT_LT(elapsedNs, kWaitMs * kNsPerMs / 2);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DelayUnlessTest,
                         testing::Values(DelayUnlessCase{"StoppedBefore", 0},
                                         DelayUnlessCase{"StoppedInside", 20},
                                         DelayUnlessCase{"NeverStopped", -1}),
                         [](const testing::TestParamInfo<DelayUnlessCase>& paramInfo) {
                             return std::string(paramInfo.param.name);
                         });

// A wait up to a deadline counted from an earlier moment: one already passed only handles what
// is pending; a later one returns not before it, handling events meanwhile.
TEST(Delay, UntilADeadlineHandlesEventsAndReturnsNotBeforeIt) {
    using Clock = std::chrono::steady_clock;
    for (const int fromNowMs : {-30, 0, 25}) {
        SCOPED_TRACE(testing::Message() << fromNowMs << " ms from now");
        bool fired = false;
        QTimer::singleShot(0, [&] { fired = true; });
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(fromNowMs);
        DelayUntil(deadline);
        EXPECT_GE(Clock::now(), deadline);
        EXPECT_TRUE(fired);
    }
}

// An outer wait whose deadline passes inside an inner wait must not keep waking the inner one: the
// thread sleeps on until the inner deadline, woken only by events. Counted are the times the
// event loop went to sleep during the inner wait (a few; thousands when it keeps being woken).
TEST(Delay, AnOuterWaitsEndDoesNotKeepWakingAnInnerWait) {
    int sleeps = -1;
    QTimer::singleShot(0, [&sleeps] {
        int count = 0;
        const auto counting =
            QObject::connect(QAbstractEventDispatcher::instance(),
                             &QAbstractEventDispatcher::aboutToBlock, [&count] { ++count; });
        Delay(60); // the outer deadline passes meanwhile
        QObject::disconnect(counting);
        sleeps = count;
    });
    Delay(5);
    ASSERT_GE(sleeps, 0) << "the inner wait did not run inside the outer one";
    EXPECT_LT(sleeps, 50);
}

TEST(Delay, WaitsOnAThreadWithoutAnEventLoop) {
    // A plain thread has no event dispatcher: the wait is a plain sleep of at least the time.
    qint64 elapsedNs = -1;
    std::thread worker([&] {
        QElapsedTimer clock;
        clock.start();
        Delay(20);
        elapsedNs = ElapsedNs(clock);
    });
    worker.join();
    EXPECT_GE(elapsedNs, 20 * kNsPerMs);
}

// --- hexadecimal texts -----------------------------------------------------------------------

TEST(HexBytes, UpperCaseWithoutTrailingBlank) {
    const uint8_t bytes[] = {0x00, 0xab, 0x5A};
    EXPECT_EQ(HexBytes(bytes), QStringLiteral("00 AB 5A"));
    const uint8_t one[] = {0xF0};
    EXPECT_EQ(HexBytes(one), QStringLiteral("F0"));
    EXPECT_EQ(HexBytes({}), QString());
}

TEST(HexText, DigitsAndVersion) {
    struct Case {
        uint16_t value;
        const char *hex2, *hex4, *version;
    };
    const Case cases[] = {
        {0x0000, "00", "0000", "00.00"}, {0x0102, "02", "0102", "01.02"},
        {0x1A2B, "2B", "1A2B", "1A.2B"}, {0xFFFF, "FF", "FFFF", "FF.FF"},
        {0x00A0, "A0", "00A0", "00.A0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hex4);
        EXPECT_EQ(Hex2(static_cast<uint8_t>(c.value)), QLatin1String(c.hex2));
        EXPECT_EQ(Hex4(c.value), QLatin1String(c.hex4));
        EXPECT_EQ(VersionText(c.value), QLatin1String(c.version));
    }
}

} // namespace
