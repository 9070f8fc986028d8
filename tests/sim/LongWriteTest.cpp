// Long writes into the tracker's EEPROM: a frame spread over several reports is collected,
// checked and stored; bad frames and frames interrupted by another request are refused. A stored
// write restarts the tracker: it leaves the bus and comes back with the new block.
#include "SimFixture.h"

#include "sim/Crc16.h"

#include <QElapsedTimer>
#include <QThread>

#include <cerrno>

using namespace simtest;

namespace {

// New contents for the block, different from the factory defaults everywhere. The pattern
// never holds 0xA5, so no report of a frame can look like the start of a request.
Bytes newBlock() {
    Bytes data(124);
    for (std::size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<uint8_t>(i * 7 + 3);
    }
    return data;
}

class LongWriteTest : public SimFixture {
protected:
    // The frame 0xA5, code, length, address, CRC, data, cut into reports of the device's
    // length (report ID, then the next L - 1 frame bytes, zero-padded).
    std::vector<Bytes> frameReports(const Bytes& data, uint16_t address, uint8_t code = 0x87,
                                    int crcDelta = 0) {
        const auto m = static_cast<uint16_t>(data.size());
        const auto crc = static_cast<uint16_t>(sim::crc16Modbus(data) + crcDelta);
        Bytes frame{0xA5,
                    code,
                    static_cast<uint8_t>(m & 0xFF),
                    static_cast<uint8_t>(m >> 8),
                    static_cast<uint8_t>(address & 0xFF),
                    static_cast<uint8_t>(address >> 8),
                    static_cast<uint8_t>(crc & 0xFF),
                    static_cast<uint8_t>(crc >> 8)};
        frame.insert(frame.end(), data.begin(), data.end());
        const std::size_t payload = static_cast<std::size_t>(length()) - 1;
        std::vector<Bytes> reports;
        for (std::size_t at = 0; at < frame.size(); at += payload) {
            const auto end = std::min(frame.size(), at + payload);
            reports.push_back(report(Bytes(frame.begin() + static_cast<std::ptrdiff_t>(at),
                                           frame.begin() + static_cast<std::ptrdiff_t>(end))));
        }
        return reports;
    }

    bool write(const Bytes& full) { return tracker->setFeature(full.data(), full.size()); }

    Bytes eeprom() const {
        return Bytes(hid->tracker().eeprom.begin(), hid->tracker().eeprom.end());
    }

    // Runs the event loop until the tracker is plugged in again after its restart (at most 10 s),
    // then checks the new device object out. Returns the time it was away, or -1.
    qint64 awaitComeback() {
        QElapsedTimer away;
        away.start();
        while (!hid->trackerPlugged() && away.elapsed() < 10000) {
            QCoreApplication::processEvents();
            QThread::msleep(1);
        }
        if (!hid->trackerPlugged()) {
            return -1;
        }
        hid->deviceChange(); // the rescan that the hotplug notification asks for
        tracker = open(hid->config().tracker.product);
        return tracker ? away.elapsed() : -1;
    }

    // The EEPROM block as a long read returns it (one chunk at any report length).
    std::optional<Bytes> readBlock() {
        if (!send(tracker, {0xA5, 0xC5, 124, 0, 0, 0})) {
            return std::nullopt;
        }
        const auto first = get(tracker);
        if (!first || (*first)[1] != 0x5A || word(*first, 3) != 124) {
            return std::nullopt;
        }
        const std::size_t payload = static_cast<std::size_t>(length()) - 1;
        const std::size_t inFirst = std::min<std::size_t>(124, payload - 8);
        Bytes data(first->begin() + 9, first->begin() + 9 + static_cast<std::ptrdiff_t>(inFirst));
        while (data.size() < 124) {
            const auto next = get(tracker);
            if (!next) {
                return std::nullopt;
            }
            const std::size_t n = std::min(payload, 124 - data.size());
            data.insert(data.end(), next->begin() + 1,
                        next->begin() + 1 + static_cast<std::ptrdiff_t>(n));
        }
        if (sim::crc16Modbus(data) != word(*first, 7)) {
            return std::nullopt;
        }
        return data;
    }
};

class LongWriteFraming : public LongWriteTest,
                         public ::testing::WithParamInterface<std::pair<int, std::size_t>> {};

TEST_P(LongWriteFraming, WholeBlockIsStored) {
    const auto [reportLength, reportCount] = GetParam();
    sim::SimConfig config;
    config.reportLength = reportLength;
    config.restartAfterWriteMs = 5; // a quick restart: this test is about the framing
    start(config);
    const Bytes data = newBlock();
    const auto reports = frameReports(data, 0);
    ASSERT_EQ(reports.size(), reportCount);
    for (std::size_t i = 0; i < reports.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(hid->tracker().acceptedWrites, 0) << "stored before the frame is complete";
        ASSERT_TRUE(write(reports[i]));
    }
    EXPECT_EQ(eeprom(), data);
    EXPECT_EQ(hid->tracker().acceptedWrites, 1);
    EXPECT_EQ(hid->tracker().rejectedWrites, 0);

    // Back from its restart, the tracker answers reads with the new block.
    ASSERT_GE(awaitComeback(), 0);
    EXPECT_EQ(readBlock(), data);
}

// 132 frame bytes in reports of L - 1: 15, 9, 3, 3 and 1 reports.
INSTANTIATE_TEST_SUITE_P(ReportLengths, LongWriteFraming,
                         ::testing::Values(std::pair{10, 15U}, std::pair{17, 9U}, std::pair{64, 3U},
                                           std::pair{65, 3U}, std::pair{256, 1U}),
                         [](const auto& instance) {
                             return "L" + std::to_string(instance.param.first);
                         });

TEST_F(LongWriteTest, PartWriteChangesOnlyItsRange) {
    Bytes expected = eeprom();
    const Bytes data{0x10, 0x20, 0x30, 0x40};
    std::copy(data.begin(), data.end(), expected.begin() + 10);
    for (const Bytes& r : frameReports(data, 10)) {
        ASSERT_TRUE(write(r));
    }
    EXPECT_EQ(eeprom(), expected);
    EXPECT_EQ(hid->tracker().acceptedWrites, 1);
}

TEST_F(LongWriteTest, BadFramesAreRefused) {
    struct Case {
        const char* name;
        Bytes data;
        uint16_t address;
        uint8_t code;
        int crcDelta;
    };
    const Case cases[] = {
        {"bad crc", newBlock(), 0, 0x87, 1},
        {"beyond the block", Bytes(8, 0x33), 120, 0x87, 0},
        {"address outside", Bytes(4, 0x33), 124, 0x87, 0},
        {"no data", Bytes{}, 0, 0x87, 0},
        {"not the eeprom code", Bytes(4, 0x33), 0, 0x86, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(sim::SimConfig{});
        const Bytes before = eeprom();
        for (const Bytes& r : frameReports(c.data, c.address, c.code, c.crcDelta)) {
            ASSERT_TRUE(write(r)) << "the device takes the report; it refuses the frame";
        }
        EXPECT_EQ(eeprom(), before);
        EXPECT_EQ(hid->tracker().rejectedWrites, 1);
        EXPECT_EQ(hid->tracker().acceptedWrites, 0);
    }
}

TEST_F(LongWriteTest, AnotherRequestInsideAFrameAbandonsIt) {
    struct Case {
        const char* name;
        Bytes request;
        uint8_t replyByte1; // what the interrupting request is answered with
    };
    const Case cases[] = {
        {"histogram poll", {0xA5, 0x5A, 0x1B, 1, 2, 3, 4}, 0x1B},
        {"read request", {0xA5, 0xC5, 124, 0, 0, 0}, 0x5A},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(sim::SimConfig{});
        const Bytes before = eeprom();
        const auto reports = frameReports(newBlock(), 0);
        ASSERT_EQ(reports.size(), 3U);
        ASSERT_TRUE(write(reports[0]));
        ASSERT_TRUE(send(tracker, c.request));
        const auto reply = get(tracker);
        ASSERT_TRUE(reply);
        EXPECT_EQ((*reply)[1], c.replyByte1) << "the interrupting request is still served";
        ASSERT_TRUE(write(reports[1]));
        ASSERT_TRUE(write(reports[2]));
        EXPECT_EQ(eeprom(), before);
        EXPECT_EQ(hid->tracker().rejectedWrites, 1);
        EXPECT_EQ(hid->tracker().acceptedWrites, 0);

        // The device is not stuck: a whole frame afterwards is stored.
        for (const Bytes& r : reports) {
            ASSERT_TRUE(write(r));
        }
        EXPECT_EQ(eeprom(), newBlock());
        EXPECT_EQ(hid->tracker().acceptedWrites, 1);
    }
}

TEST_F(LongWriteTest, StoredWriteRestartsTheTrackerAboutASecondLater) {
    ASSERT_EQ(hid->config().restartAfterWriteMs, 1000) << "the default restart time";
    ASSERT_TRUE(command(tracker, 0x1D));
    ASSERT_TRUE(hid->tracker().on);
    const auto reports = frameReports(newBlock(), 0);
    for (const Bytes& r : reports) {
        ASSERT_TRUE(write(r)) << "every report of the frame is taken";
    }
    ASSERT_EQ(hid->tracker().acceptedWrites, 1);

    // Gone at once: the old device object refuses requests, as an unplugged one does.
    EXPECT_FALSE(hid->trackerPlugged());
    EXPECT_TRUE(hid->trackerRestarting());
    EXPECT_FALSE(command(tracker, 0x1D));
    EXPECT_EQ(tracker->lastError(), ENODEV);
    EXPECT_TRUE(hid->indicatorPlugged()) << "the indicator is not involved";

    const qint64 away = awaitComeback();
    ASSERT_GE(away, 0) << "the tracker did not come back";
    EXPECT_GE(away, 900) << "it came back too early";
    EXPECT_FALSE(hid->trackerRestarting());
    EXPECT_FALSE(hid->tracker().on) << "a restarted tracker starts off";
    EXPECT_EQ(readBlock(), newBlock()) << "the written block survives the restart";
    EXPECT_EQ(Bytes(hid->tracker().ram.begin(), hid->tracker().ram.end()), newBlock())
        << "RAM is loaded from the EEPROM at start";
}

TEST_F(LongWriteTest, RefusedWriteOrNoRestartTimeLeavesTheTrackerOnTheBus) {
    struct Case {
        const char* name;
        int crcDelta;
        int restartMs;
        int accepted;
    };
    const Case cases[] = {
        {"bad crc", 1, 1000, 0},
        {"restart time 0", 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::SimConfig config;
        config.restartAfterWriteMs = c.restartMs;
        start(config);
        for (const Bytes& r : frameReports(newBlock(), 0, 0x87, c.crcDelta)) {
            ASSERT_TRUE(write(r));
        }
        EXPECT_EQ(hid->tracker().acceptedWrites, c.accepted);
        EXPECT_TRUE(hid->trackerPlugged());
        EXPECT_FALSE(hid->trackerRestarting());
        pump();
        EXPECT_TRUE(command(tracker, 0x1D)) << "the same device object still answers";
        EXPECT_TRUE(hid->tracker().on);
    }
}

TEST_F(LongWriteTest, UnpluggedDuringTheRestartStaysAway) {
    sim::SimConfig config;
    config.restartAfterWriteMs = 20;
    start(config);
    for (const Bytes& r : frameReports(newBlock(), 0)) {
        ASSERT_TRUE(write(r));
    }
    ASSERT_TRUE(hid->trackerRestarting());
    hid->plugTracker(false); // the cable is pulled while it restarts
    EXPECT_FALSE(hid->trackerRestarting());
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 100) {
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    EXPECT_FALSE(hid->trackerPlugged());
    hid->plugTracker(true);
    EXPECT_TRUE(hid->trackerPlugged());
    EXPECT_EQ(eeprom(), newBlock()) << "the written block is kept";
}

TEST_F(LongWriteTest, OversizedFrameIsRefusedAtOnce) {
    // A frame announcing 2000 data bytes can never fit the host's buffer or the block.
    ASSERT_TRUE(send(tracker, {0xA5, 0x87, 0xD0, 0x07, 0, 0, 0, 0, 1, 2, 3}));
    EXPECT_EQ(hid->tracker().rejectedWrites, 1);
    ASSERT_TRUE(command(tracker, 0x1D));
    EXPECT_TRUE(hid->tracker().on) << "the next request is a request of its own";
    EXPECT_EQ(hid->tracker().rejectedWrites, 1);
}

} // namespace
