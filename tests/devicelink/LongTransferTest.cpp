/*
 * Checks long block transfers over HID feature reports. GetLongData sends one request report and
 * gathers the reply from a first report plus follow-ups; SetLongData frames a block with a header
 * and a 16-bit CRC and cuts it into reports. A ScriptedHidDevice records each written report and
 * counts gets, and a BlockResponder queues replies on each request, optionally split into chunks
 * and tampered per chunk. The LongTransfer fixture binds a fresh device of a given report length
 * to one channel whose trace goes to `log`. The last tests subclass channel and device to capture
 * each wait's deadline and check which moment it counts from.
 */
#include "ScriptedHidDevice.h"

#include "devicelink/HID.h"
#include "devicelink/ParamBlock.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace {

// Block length every transfer here uses; 124 is the 0x7C seen in the request and frame headers
// below.
constexpr uint16_t kBlock = 124;

// Byte i is i*7+3 truncated, so neighbouring bytes differ and a shifted or misplaced copy fails
// the comparisons.
Bytes SampleBlock() {
    Bytes b(kBlock);
    for (std::size_t i = 0; i < b.size(); ++i)
        b[i] = static_cast<uint8_t>(i * 7 + 3);
    return b;
}

// Expected follow-up reads after the first reply for n data bytes: the first report carries the
// payload minus 8 framing bytes, each later one a full payload. Length 65 with n 124 gives payload
// 64, first 56, rest 68, so two follow-ups; length 256 gives payload 255, and the first holds all
// 124, so none.
int FollowUps(int length, int n) {
    // One byte of each report is the report ID, so the payload is length minus one.
    const int payload = static_cast<uint8_t>(length - 1);
    const int first = payload - 8;
    if (n <= first)
        return 0;
    const int rest = n - first;
    // Ceiling division: length 10 gives payload 9, first 1, rest 123, so 13 full follow-ups plus
    // one partial, 14 in all.
    return rest / payload + (rest % payload ? 1 : 0);
}

// One channel lives for the whole test while Bind may run several times, each time replacing the
// device and rebinding the channel, so each bound device starts with an empty write log and a zero
// get count.
class LongTransfer : public testing::Test {
protected:
    void Bind(int length) {
        device = std::make_unique<ScriptedHidDevice>(length);
        channel.SetHidDev(device.get());
    }
    // Reads kBlock bytes from address 0 with report ID 0x59, storing into `data` and the count
    // actually received into `received`.
    bool Read(std::span<uint8_t> data, uint16_t& received) {
        return channel.GetLongData(true, 0x59, 5, kBlock, 0, data, received);
    }
    std::unique_ptr<ScriptedHidDevice> device;
    QStringList log;
    // The channel appends its trace lines to `log`, which tests read back when DebugMode is on.
    TynqHidDevice channel{&log};
    // Zero-initialised image that the read tests fill and the write tests send as a block of
    // kBlock bytes.
    ynq::TDataArray raw{};
};

// --- reads over the supported report lengths -------------------------------------------------

class LongReadByLength : public LongTransfer, public testing::WithParamInterface<int> {};

// For each report length: one request, a first reply and FollowUps(length, 124) follow-ups; the
// 124 bytes must arrive in order, and the rest of raw shows what whole-report copies leave behind.
TEST_P(LongReadByLength, OneChunkFillsTheBlockAndOnlyTheTailOfTheLastReport) {
    const int length = GetParam();
    Bind(length);
    // Prefilled with 0xCC so that the clearing the read does first shows as zeros past the copied
    // reports.
    raw.fill(0xCC);
    BlockResponder responder(*device, SampleBlock());
    uint16_t received = 0;
    ASSERT_TRUE(Read(raw, received));
    EXPECT_EQ(received, kBlock);
    EXPECT_TRUE(std::equal(raw.begin(), raw.begin() + kBlock, SampleBlock().begin()));

    // One request: 59 A5 C5, 124 wanted, address 0, zero padded to the report length.
    ASSERT_EQ(device->written.size(), 1u);
    Bytes request(static_cast<std::size_t>(length), 0);
    const uint8_t head[] = {0x59, 0xA5, 0xC5, 0x7C, 0x00, 0x00, 0x00};
    std::copy(std::begin(head), std::end(head), request.begin());
    EXPECT_EQ(device->written[0], request);

    const int followUps = FollowUps(length, kBlock);
    EXPECT_EQ(device->gets, 1 + followUps);
    // Whole follow-up reports are copied: after byte 123 comes the filler of the last report,
    // then zeros from the clearing at the start.
    const int payload = static_cast<uint8_t>(length - 1);
    // With length 65 this is 56 + 2*64 = 184, so bytes 124..183 must hold the responder's 0xEE and
    // 184 onward zero; with no follow-ups nothing past byte 123 is copied.
    const std::size_t copiedEnd =
        followUps == 0 ? kBlock : static_cast<std::size_t>(payload - 8 + followUps * payload);
    for (std::size_t i = kBlock; i < raw.size(); ++i)
        ASSERT_EQ(raw[i], i < copiedEnd ? 0xEE : 0x00) << "byte " << i;
}

// Same read into a span of exactly 124 bytes over a larger array: the 300 guard bytes must still
// hold 0xCC, so whole-report copies of follow-ups stop at the span's end.
TEST_P(LongReadByLength, ArrayOfExactlyTheBlockIsNeverOverrun) {
    Bind(GetParam());
    BlockResponder responder(*device, SampleBlock());
    std::array<uint8_t, kBlock + 300> guarded;
    guarded.fill(0xCC);
    uint16_t received = 0;
    ASSERT_TRUE(channel.GetLongData(true, 0x59, 5, kBlock, 0,
                                    std::span<uint8_t>(guarded).first(kBlock), received));
    EXPECT_EQ(received, kBlock);
    EXPECT_TRUE(
        std::all_of(guarded.begin() + kBlock, guarded.end(), [](uint8_t b) { return b == 0xCC; }));
}

// --- writes over the supported report lengths ------------------------------------------------

class LongWriteByLength : public LongTransfer, public testing::WithParamInterface<int> {};

// Rebuilds the expected frame independently: A5 87, length 124 little-endian, address 0, the CRC
// low byte first, then the block, zero padded to a whole number of payloads. Each report is ID
// 0x59 followed by the next payload slice.
TEST_P(LongWriteByLength, FrameIsCutIntoReportsOfThePayloadSize) {
    const int length = GetParam();
    const std::size_t payload = static_cast<uint8_t>(length - 1);
    Bind(length);
    const Bytes block = SampleBlock();
    ASSERT_TRUE(channel.SetLongData(0x59, 7, block, kBlock, 0));

    Bytes frame = {0xA5, 0x87, 0x7C, 0x00, 0x00, 0x00};
    const uint16_t crc = ReferenceCrc(block.data(), block.size());
    frame.push_back(static_cast<uint8_t>(crc));
    frame.push_back(static_cast<uint8_t>(crc >> 8));
    frame.insert(frame.end(), block.begin(), block.end());
    // The frame is 8 + 124 = 132 bytes; length 65 needs ceil(132/64) = 3 reports, length 10 needs
    // ceil(132/9) = 15.
    const std::size_t reports = (frame.size() + payload - 1) / payload;
    frame.resize(reports * payload, 0);

    ASSERT_EQ(device->written.size(), reports);
    for (std::size_t k = 0; k < reports; ++k) {
        SCOPED_TRACE(testing::Message() << "report " << k);
        Bytes expected(static_cast<std::size_t>(length), 0);
        expected[0] = 0x59;
        std::copy_n(frame.begin() + static_cast<std::ptrdiff_t>(k * payload), payload,
                    expected.begin() + 1);
        EXPECT_EQ(device->written[k], expected);
    }
}

// Lengths span the smallest one accepted (10), odd payload sizes (17, 65) and the largest (256),
// whose payload is 255.
INSTANTIATE_TEST_SUITE_P(ReportLengths, LongReadByLength, testing::Values(10, 17, 64, 65, 256));
INSTANTIATE_TEST_SUITE_P(ReportLengths, LongWriteByLength, testing::Values(10, 17, 64, 65, 256));

// Golden frames written out by hand from the frame layout, for the two common report lengths.
TEST_F(LongTransfer, WriteWith65ByteReportsIsThreeReportsEndingInPadding) {
    Bind(65);
    const Bytes block = SampleBlock();
    ASSERT_TRUE(channel.SetLongData(0x59, 7, block, kBlock, 0));
    ASSERT_EQ(device->written.size(), 3u);
    const Bytes& first = device->written[0];
    EXPECT_EQ(Bytes(first.begin(), first.begin() + 7),
              (Bytes{0x59, 0xA5, 0x87, 0x7C, 0x00, 0x00, 0x00}));
    // The ID plus the 8 frame header bytes put the first block byte at index 9.
    EXPECT_EQ(first[9], block[0]);
    // The third report carries frame bytes 128..131 (block bytes 120..123), then 60 zeros.
    const Bytes& third = device->written[2];
    EXPECT_EQ(Bytes(third.begin() + 1, third.begin() + 5), Bytes(block.begin() + 120, block.end()));
    EXPECT_TRUE(std::all_of(third.begin() + 5, third.end(), [](uint8_t b) { return b == 0; }));
}

TEST_F(LongTransfer, WriteWith256ByteReportsFitsOneReport) {
    Bind(256);
    const Bytes block = SampleBlock();
    ASSERT_TRUE(channel.SetLongData(0x59, 7, block, kBlock, 0));
    ASSERT_EQ(device->written.size(), 1u);
    const Bytes& r = device->written[0];
    ASSERT_EQ(r.size(), 256u);
    // A 255-byte payload holds the whole 132-byte frame, so the block sits at 9..132 and the last
    // 123 bytes are padding.
    EXPECT_EQ(Bytes(r.begin() + 9, r.begin() + 9 + kBlock), block);
    EXPECT_TRUE(std::all_of(r.begin() + 9 + kBlock, r.end(), [](uint8_t b) { return b == 0; }));
}

// --- read exchanges with a misbehaving device ------------------------------------------------

TEST_F(LongTransfer, TwoChunksAskForTheRestAtTheNextAddress) {
    Bind(65);
    // The responder ends the first chunk after 56 bytes, so the channel must ask again for the
    // remaining 68.
    BlockResponder responder(*device, SampleBlock(), {56});
    uint16_t received = 0;
    ASSERT_TRUE(Read(raw, received));
    EXPECT_EQ(received, kBlock);
    EXPECT_TRUE(std::equal(raw.begin(), raw.begin() + kBlock, SampleBlock().begin()));
    ASSERT_EQ(device->written.size(), 2u);
    const Bytes& second = device->written[1];
    // Request bytes 3..4 hold the count wanted and 5..6 the address, both little-endian: 68 bytes
    // from address 56.
    EXPECT_EQ(second[3] | second[4] << 8, 68);
    EXPECT_EQ(second[5] | second[6] << 8, 56);
}

// The waits of a transfer are the designed ones unless a caller shortens them; a wait runs the
// event loop (a timer due before the read fires inside it), a wait of 0 runs nothing.
struct WaitsCase {
    const char* name;
    TLongTransferWaits waits;
    bool eventsRunInside;
};

class LongTransferWaits : public LongTransfer, public testing::WithParamInterface<WaitsCase> {};

// Also pins the designed defaults, 50 ms for the first reply and 10 ms before each next report. A
// zero-delay timer armed before the read fires inside it only when a wait runs the event loop;
// processEvents after the read must fire it in both cases.
TEST_P(LongTransferWaits, ReadTheSameBlockHandlingEventsOnlyWhenWaiting) {
    const WaitsCase& c = GetParam();
    EXPECT_EQ(TLongTransferWaits{}.Reply, 50u);
    EXPECT_EQ(TLongTransferWaits{}.NextReport, 10u);
    Bind(17);
    BlockResponder responder(*device, SampleBlock(), {40});
    channel.LongWaits = c.waits;
    bool fired = false;
    QTimer::singleShot(0, [&fired] { fired = true; });
    uint16_t received = 0;
    ASSERT_TRUE(Read(raw, received));
    EXPECT_TRUE(std::equal(raw.begin(), raw.begin() + kBlock, SampleBlock().begin()));
    EXPECT_EQ(fired, c.eventsRunInside);
    QCoreApplication::processEvents();
    EXPECT_TRUE(fired);
}

INSTANTIATE_TEST_SUITE_P(Waits, LongTransferWaits,
                         testing::Values(WaitsCase{"designed", {}, true},
                                         WaitsCase{"none", {0, 0}, false}),
                         [](const testing::TestParamInfo<WaitsCase>& param) {
                             return std::string(param.param.name);
                         });

// Only the first reply's header byte is spoiled; the channel must resend the identical request,
// then succeed, tracing the wrong header byte in hex.
TEST_F(LongTransfer, WrongHeaderOnceRepeatsTheSameRequest) {
    Bind(65);
    BlockResponder responder(*device, SampleBlock());
    responder.tamper = [](Bytes& first, int chunk) {
        if (chunk == 0)
            first[1] = 0x00;
    };
    channel.DebugMode = true;
    uint16_t received = 0;
    ASSERT_TRUE(Read(raw, received));
    ASSERT_EQ(device->written.size(), 2u);
    EXPECT_EQ(device->written[0], device->written[1]);
    EXPECT_TRUE(log.contains(QStringLiteral("Ошибка. Не правильный заголовок [00]")));
}

// With the header spoiled on every reply the read gives up after exactly kMaxHeaderRetries
// requests and reports nothing received.
TEST_F(LongTransfer, WrongHeaderForeverEndsAfterTheBound) {
    Bind(65);
    BlockResponder responder(*device, SampleBlock());
    responder.tamper = [](Bytes& first, int) { first[1] = 0x13; };
    uint16_t received = 0;
    EXPECT_FALSE(Read(raw, received));
    EXPECT_EQ(received, 0);
    EXPECT_EQ(device->written.size(), static_cast<std::size_t>(ynq::kMaxHeaderRetries));
}

// The second chunk's CRC bytes, 7 and 8 of its first report, low byte first, are replaced by
// 0x1234. The read fails with received 56, the first chunk only, and the trace shows both CRCs as
// four upper-case hex digits, the computed one taken over block bytes 56..123.
TEST_F(LongTransfer, WrongCrcEndsTheReadCountingOnlyEarlierChunks) {
    Bind(65);
    BlockResponder responder(*device, SampleBlock(), {56});
    responder.tamper = [](Bytes& first, int chunk) {
        if (chunk == 1) {
            first[7] = 0x34;
            first[8] = 0x12;
        }
    };
    channel.DebugMode = true;
    uint16_t received = 0;
    EXPECT_FALSE(Read(raw, received));
    EXPECT_EQ(received, 56);
    const Bytes block = SampleBlock();
    const uint16_t good = ReferenceCrc(block.data() + 56, 68);
    const QString goodHex = QStringLiteral("%1").arg(good, 4, 16, QLatin1Char('0')).toUpper();
    const QString expected =
        QStringLiteral("Ошибка CRC16. Принятый CRC [1234]. Расчитанный [") + goodHex + "]";
    EXPECT_TRUE(log.contains(expected)) << log.join('\n').toStdString();
}

TEST_F(LongTransfer, FailedFollowUpFailsTheRead) {
    Bind(65);
    BlockResponder responder(*device, SampleBlock());
    // The wrapper lets the responder queue its replies for the request, then drops the last one,
    // so the final follow-up get fails; the read must fail without sending a second request.
    device->onWrite = [&, inner = device->onWrite](const Bytes& r) {
        inner(r);
        device->replies.pop_back(); // the last follow-up never comes
        return true;
    };
    uint16_t received = 0;
    EXPECT_FALSE(Read(raw, received));
    EXPECT_EQ(device->written.size(), 1u);
}

// No responder is bound, so the first reply is missing; with the trace on, the failure leaves its
// own line in the log.
TEST_F(LongTransfer, FirstReplyMissingFailsWithItsTrace) {
    Bind(65);
    channel.DebugMode = true;
    uint16_t received = 0;
    EXPECT_FALSE(Read(raw, received));
    EXPECT_TRUE(log.contains(QStringLiteral("Ошибка. Преждевременный запрос на чтение пакета")));
}

// The device refuses write 0, the request itself, so the channel must stop before any get.
TEST_F(LongTransfer, RequestWriteFailureEndsAtOnce) {
    Bind(65);
    device->failingWrites = {0};
    uint16_t received = 0;
    EXPECT_FALSE(Read(raw, received));
    EXPECT_EQ(device->gets, 0);
}

// Every first reply announces a bad chunk length in bytes 3..4: zero, one past the 124 wanted,
// longer than the reports frame, and 65535. Each must fail with nothing counted, nothing stored
// past the 124-byte span and no second request.
TEST_F(LongTransfer, HostileChunkLengthsStoreNothingPastTheArray) {
    struct Case {
        uint16_t announced;
        const char* what;
    };
    for (const Case c : {Case{0, "zero"}, Case{125, "more than wanted"},
                         Case{200, "longer than the framing"}, Case{65535, "near 65535"}}) {
        SCOPED_TRACE(c.what);
        // Rebinding per case makes every case count its writes from zero on a fresh device.
        Bind(65);
        BlockResponder responder(*device, SampleBlock());
        responder.tamper = [&](Bytes& first, int) {
            first[3] = static_cast<uint8_t>(c.announced);
            first[4] = static_cast<uint8_t>(c.announced >> 8);
        };
        std::array<uint8_t, kBlock + 64> guarded;
        guarded.fill(0xCC);
        uint16_t received = 0;
        EXPECT_FALSE(channel.GetLongData(true, 0x59, 5, kBlock, 0,
                                         std::span<uint8_t>(guarded).first(kBlock), received));
        EXPECT_EQ(received, 0);
        EXPECT_TRUE(std::all_of(guarded.begin() + kBlock, guarded.end(),
                                [](uint8_t b) { return b == 0xCC; }));
        EXPECT_EQ(device->written.size(), 1u) << "a bad length is not asked for again";
    }
}

// Lengths outside the accepted range, 9 and 257 being just past either end, make both read and
// write refuse before touching the device.
TEST_F(LongTransfer, UnsupportedReportLengthsSendNothing) {
    for (int length : {0, 5, 9, 257}) {
        SCOPED_TRACE(length);
        Bind(length);
        uint16_t received = 0;
        EXPECT_FALSE(Read(raw, received));
        EXPECT_FALSE(channel.SetLongData(0x59, 7, raw, kBlock, 0));
        EXPECT_TRUE(device->written.empty());
    }
}

// --- the trace ---------------------------------------------------------------------------------

// Bytes as the trace shows them, formatted independently of the code under test.
QString Dump(const uint8_t* data, std::size_t n) {
    // Two upper-case hex digits per byte joined by single spaces, so expected trace lines are
    // built without the code under test.
    QStringList parts;
    for (std::size_t i = 0; i < n; ++i)
        parts << QString::asprintf("%02X", data[i]);
    return parts.join(QLatin1Char(' '));
}

// The same exchange runs with the trace off and on: off must leave the log empty; on must give one
// Hex Write line per written report, one Hex Read line per get, and each error and buffer line
// exactly once.
TEST_F(LongTransfer, TraceLinesExistOnlyWhileTheTraceIsOn) {
    const Bytes block = SampleBlock();
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on ? "trace on" : "trace off");
        Bind(65);
        log.clear();
        channel.DebugMode = on;
        // A read with every kind of line: a wrong header, then two chunks, then a write.
        BlockResponder responder(*device, block, {56, 56});
        responder.tamper = [](Bytes& first, int chunk) {
            if (chunk == 0)
                first[1] = 0x00;
        };
        uint16_t received = 0;
        ASSERT_TRUE(Read(raw, received));
        ASSERT_TRUE(channel.SetLongData(0x59, 7, block, kBlock, 0));
        const auto writes = static_cast<qsizetype>(device->written.size());
        const auto reads = static_cast<qsizetype>(device->gets);
        // Three requests (the one answered with a wrong header, its repeat, and the one for the
        // rest after 56 bytes), then the 124-byte write as three 65-byte reports.
        ASSERT_EQ(writes, 3 + 3) << "three requests, three write reports";

        if (!on) {
            EXPECT_TRUE(log.isEmpty()) << log.join('\n').toStdString();
            continue;
        }
        EXPECT_EQ(log.filter(QStringLiteral("Hex Write\tID[59]\t")).size(), writes);
        EXPECT_EQ(log.filter(QStringLiteral("Hex Read \tID[59]\t")).size(), reads);
        const QStringList expected = {
            QStringLiteral("Ошибка. Не правильный заголовок [00]"),
            QStringLiteral("Выдранный буфер:\t") + Dump(block.data(), 56),
            QStringLiteral("Выдранный буфер:\t") + Dump(block.data() + 56, kBlock - 56),
            QStringLiteral("Полный буфер:\t") + Dump(block.data(), kBlock),
        };
        for (const QString& line : expected)
            EXPECT_EQ(log.count(line), 1) << line.toStdString();
    }
}

// --- write failures --------------------------------------------------------------------------

TEST_F(LongTransfer, WriteRefusesWhatItCannotFrame) {
    Bind(65);
    EXPECT_FALSE(channel.SetLongData(0x59, 7, raw, 0, 0)) << "length 0";
    EXPECT_FALSE(channel.SetLongData(0x59, 7, std::span<const uint8_t>(raw).first(10), 124, 0))
        << "longer than the data";
    const std::vector<uint8_t> big(1100, 0x11);
    // The frame adds 8 bytes to the data: 1017 gives 1025, one past the 1024 limit, while 1016
    // gives exactly 1024 and is sent.
    EXPECT_FALSE(channel.SetLongData(0x59, 7, big, 1017, 0)) << "frame past 1024 bytes";
    EXPECT_TRUE(channel.SetLongData(0x59, 7, big, 1016, 0)) << "the longest frame that fits";
    device->written.clear();
    EXPECT_TRUE(device->written.empty());

    // A channel with no device bound refuses the write.
    TynqHidDevice unbound;
    EXPECT_FALSE(unbound.SetLongData(0x59, 7, raw, kBlock, 0));
}

TEST_F(LongTransfer, FailedReportStopsTheRestOfTheFrame) {
    Bind(65);
    // Write 1, the second report, fails; it still counts in `written`, and the third report is
    // never sent.
    device->failingWrites = {1};
    EXPECT_FALSE(channel.SetLongData(0x59, 7, raw, kBlock, 0));
    EXPECT_EQ(device->written.size(), 2u);
}

// --- where each wait starts ----------------------------------------------------------------------

using SteadyClock = std::chrono::steady_clock;

// A channel that notes each wait's deadline instead of waiting. With `plainReports` its reports go
// straight to the device, as a channel whose reports note no answer time.
class DeadlineChannel final : public TynqHidDevice {
public:
    // Each deadline the channel asked to wait for, in call order.
    std::vector<SteadyClock::time_point> deadlines;
    bool plainReports = false;

    // With plainReports the report is padded to ReportLength and sent with setFeature directly,
    // bypassing the base class's report handling.
    bool SendFReport(std::span<const uint8_t> report) override {
        if (!plainReports)
            return TynqHidDevice::SendFReport(report);
        Bytes padded(report.begin(), report.end());
        padded.resize(static_cast<std::size_t>(ReportLength()));
        return CurrDev()->setFeature(padded.data(), padded.size());
    }
    // Puts the ID in byte 0 and reads a whole report straight from the device, so `report` must
    // hold at least ReportLength bytes.
    bool GetFReport(uint8_t id, std::span<uint8_t> report) override {
        if (!plainReports)
            return TynqHidDevice::GetFReport(id, report);
        report[0] = id;
        return CurrDev()->getFeature(report.data(), static_cast<std::size_t>(ReportLength()));
    }

protected:
    // No time passes here, so deadlines derived from the device's answer times stay exactly
    // comparable to them.
    void WaitUntil(SteadyClock::time_point deadline) override { deadlines.push_back(deadline); }
};

// A device that, when `tells`, gives the moment it answered each request from a clock of its own:
// an hour ahead of the steady clock and 7 ms further per request, so that no answer time can be
// taken for the moment the channel got the result.
class AnsweringDevice final : public ScriptedHidDevice {
public:
    AnsweringDevice(int length, bool tells) : ScriptedHidDevice(length), tells_(tells) {}

    // The answer is stamped after the scripted device handles the call, whether or not it
    // succeeded, so each get and set adds one answer time.
    bool getFeature(uint8_t* buffer, std::size_t size) override {
        const bool ok = ScriptedHidDevice::getFeature(buffer, size);
        answer();
        return ok;
    }
    bool setFeature(const uint8_t* buffer, std::size_t size) override {
        const bool ok = ScriptedHidDevice::setFeature(buffer, size);
        answer();
        return ok;
    }
    // Nothing to give before the first answer, or when the device does not tell.
    std::optional<SteadyClock::time_point> lastAnswerTime() const override {
        if (!tells_ || answers.empty())
            return std::nullopt;
        return answers.back();
    }

    std::vector<SteadyClock::time_point> answers;

private:
    void answer() {
        answers.push_back(answers.empty() ? SteadyClock::now() + std::chrono::hours(1)
                                          : answers.back() + std::chrono::milliseconds(7));
    }
    bool tells_;
};

struct WaitStartCase {
    const char* name;
    bool write; // the 124-byte write (three reports), else the read (a request, three replies)
    bool tells; // the device tells when it answered
    bool plainReports = false;
};

class LongTransferWaitStart : public testing::TestWithParam<WaitStartCase> {};

TEST_P(LongTransferWaitStart, EachWaitRunsFromTheAnswerBeforeIt) {
    const WaitStartCase c = GetParam();
    AnsweringDevice device(65, c.tells);
    DeadlineChannel channel;
    channel.plainReports = c.plainReports;
    channel.SetHidDev(&device);
    BlockResponder responder(device, SampleBlock());
    ynq::TDataArray raw{};
    const auto before = SteadyClock::now();
    bool ok = false;
    if (c.write) {
        ok = channel.SetLongData(0x59, 7, raw, kBlock, 0);
    } else {
        uint16_t received = 0;
        ok = channel.GetLongData(true, 0x59, 5, kBlock, 0, raw, received);
    }
    const auto after = SteadyClock::now();
    ASSERT_TRUE(ok);
    // The read is one request set plus three gets, four answers; the write is three report sets,
    // three answers. Both make three waits.
    ASSERT_EQ(device.answers.size(), 4u - (c.write ? 1u : 0u));
    ASSERT_EQ(channel.deadlines.size(), 3u);

    using std::chrono::milliseconds;
    // The read waits 50 ms for the first reply, then 10 ms per follow-up; the write 10 ms before
    // each report, the first one counted from the start of the transfer.
    const std::vector<milliseconds> waits =
        c.write ? std::vector<milliseconds>{milliseconds(10), milliseconds(10), milliseconds(10)}
                : std::vector<milliseconds>{milliseconds(50), milliseconds(10), milliseconds(10)};
    for (std::size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(testing::Message() << "wait " << k);
        // Start of wait k is its deadline minus its designed length.
        const auto from = channel.deadlines[k] - waits[k];
        // The write's first wait precedes any answer in the transfer, so it can only start from
        // the steady clock. Every other wait follows an answer: for the read, wait k follows
        // answer k (the request, then each get); for the write, wait k follows report k-1.
        const bool afterAnAnswer = !c.write || k > 0;
        if (c.tells && !c.plainReports && afterAnAnswer) {
            EXPECT_EQ(from, device.answers[c.write ? k - 1 : k]);
        } else {
            // No answer time: from the moment the request before it returned, or the start.
            EXPECT_GE(from, before);
            EXPECT_LE(from, after);
        }
    }
    // LastAnswer must then hold the device's final answer time.
    if (c.tells && !c.plainReports) {
        EXPECT_EQ(channel.LastAnswer(), device.answers.back());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LongTransferWaitStart,
                         testing::Values(WaitStartCase{"ReadFromTheDevicesAnswers", false, true},
                                         WaitStartCase{"WriteFromTheDevicesAnswers", true, true},
                                         WaitStartCase{"ReadWithoutAnswerTimes", false, false},
                                         WaitStartCase{"WriteWithoutAnswerTimes", true, false},
                                         WaitStartCase{"ReadNotingNoAnswer", false, true, true},
                                         WaitStartCase{"WriteNotingNoAnswer", true, true, true}),
                         [](const testing::TestParamInfo<WaitStartCase>& paramInfo) {
                             return std::string(paramInfo.param.name);
                         });

} // namespace
