// The tracker's short commands: replies, state changes, the joystick output, and how the wire
// side treats malformed or failing requests.
#include "SimFixture.h"

#include <cerrno>

using namespace simtest;

namespace {

// Drives the simulated tracker through its short commands over SimFixture's feature-report
// channel. Each test sends a command with command(), reads the answer with get(), and checks both
// the report bytes and the tracker model behind hid. The fault switches in hid->faults() are armed
// before a request and spoil or fail a counted number of later requests, so each fault test checks
// that exactly that many were affected. Joystick axes are read straight from the model after
// setHead, with no request needed.
class ShortCommandTest : public SimFixture {};

TEST_F(ShortCommandTest, SetCentreRepliesStatusAndComplementedNonce) {
    hid->tracker().setHead(30.0, -10.0);
    ASSERT_TRUE(command(tracker, 0x1A, {0x12, 0x34, 0x56, 0x78}));
    const auto reply = get(tracker);
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->size(), 65U);
    EXPECT_EQ((*reply)[0], kId);
    // The reply echoes each nonce byte inverted after the status 0x88 in byte 4: 0x12 becomes
    // 0xED, 0x34 becomes 0xCB, 0x56 becomes 0xA9 and 0x78 becomes 0x87, in bytes 5 to 8.
    EXPECT_EQ((*reply)[4], 0x88);
    EXPECT_EQ((*reply)[5], 0xED);
    EXPECT_EQ((*reply)[6], 0xCB);
    EXPECT_EQ((*reply)[7], 0xA9);
    EXPECT_EQ((*reply)[8], 0x87);
    // Set centre takes the head pose given to setHead before the request as the new centre and
    // counts one call.
    EXPECT_EQ(hid->tracker().centreYaw, 30.0);
    EXPECT_EQ(hid->tracker().centrePitch, -10.0);
    EXPECT_EQ(hid->tracker().centreCount, 1);
}

TEST_F(ShortCommandTest, SetCentreFaultsSpoilOneReplyEach) {
    // Both counters are 1, so the first set-centre reply has a wrong status and a wrong echo, and
    // the second, with the same nonce, comes out right again.
    hid->faults().centerBadStatus = 1;
    hid->faults().centerBadEcho = 1;
    const Bytes nonce{0x01, 0x02, 0x03, 0x04};
    ASSERT_TRUE(command(tracker, 0x1A, nonce));
    auto reply = get(tracker);
    ASSERT_TRUE(reply);
    EXPECT_NE((*reply)[4], 0x88);
    for (std::size_t i = 0; i < 4; ++i) {
        // ~ promotes the byte to int, so the cast back to uint8_t is needed to compare it with a
        // reply byte.
        EXPECT_NE((*reply)[5 + i], static_cast<uint8_t>(~nonce[i])) << "byte " << 5 + i;
    }
    ASSERT_TRUE(command(tracker, 0x1A, nonce));
    reply = get(tracker);
    ASSERT_TRUE(reply);
    EXPECT_EQ((*reply)[4], 0x88);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ((*reply)[5 + i], static_cast<uint8_t>(~nonce[i])) << "byte " << 5 + i;
    }
}

TEST_F(ShortCommandTest, SetCentreEchoFaultCanSpoilOneChosenByte) {
    const Bytes nonce{0x01, 0x02, 0x03, 0x04};
    for (std::size_t spoiled = 0; spoiled < 4; ++spoiled) {
        SCOPED_TRACE(spoiled);
        // The counter is re-armed on every pass because each spoiled reply uses it up;
        // centerBadEchoByte picks which echo byte, 0 to 3, goes wrong, while the status stays
        // correct.
        hid->faults().centerBadEcho = 1;
        hid->faults().centerBadEchoByte = static_cast<int>(spoiled);
        ASSERT_TRUE(command(tracker, 0x1A, nonce));
        const auto reply = get(tracker);
        ASSERT_TRUE(reply);
        EXPECT_EQ((*reply)[4], 0x88);
        for (std::size_t i = 0; i < 4; ++i) {
            const auto complement = static_cast<uint8_t>(~nonce[i]);
            if (i == spoiled)
                EXPECT_NE((*reply)[5 + i], complement) << "byte " << 5 + i;
            else
                EXPECT_EQ((*reply)[5 + i], complement) << "byte " << 5 + i;
        }
    }
}

TEST_F(ShortCommandTest, HistogramValueInBytesTwoAndThree) {
    // 12345 is the model's starting histogram, 0x3039, sent low byte first: 0x39 in byte 2 and
    // 0x30 in byte 3.
    ASSERT_EQ(hid->tracker().histogram, 12345);
    ASSERT_TRUE(command(tracker, 0x1B, {0xAA, 0xBB, 0xCC, 0xDD}));
    const auto reply = get(tracker);
    ASSERT_TRUE(reply);
    EXPECT_EQ((*reply)[2], 0x39);
    EXPECT_EQ((*reply)[3], 0x30);

    hid->tracker().histogram = 0xBEEF;
    // The histogram command also works without parameter bytes; word() reads bytes 2 and 3 back as
    // one value, here 0xBEEF.
    ASSERT_TRUE(command(tracker, 0x1B));
    EXPECT_EQ(word(*get(tracker), 2), 0xBEEF);
}

TEST_F(ShortCommandTest, EachRequestReplacesThePendingReply) {
    // Nothing asked yet: a report of zeros after the ID, and the get still succeeds.
    auto reply = get(tracker);
    ASSERT_TRUE(reply);
    EXPECT_EQ((*reply)[0], kId);
    // Counting zeros from byte 1 to the end must give length() - 1, so every byte after the ID is
    // zero.
    EXPECT_EQ(std::count(reply->begin() + 1, reply->end(), 0), length() - 1);

    ASSERT_TRUE(command(tracker, 0x1A, {1, 2, 3, 4}));
    ASSERT_TRUE(command(tracker, 0x1B)); // the histogram poll slips in before the get
    reply = get(tracker);
    ASSERT_TRUE(reply);
    // Only the later request's reply is kept, so byte 4 lacks the set-centre status and bytes 2
    // and 3 hold the histogram.
    EXPECT_NE((*reply)[4], 0x88);
    EXPECT_EQ(word(*reply, 2), 12345);
    // Asking again answers the same reply.
    EXPECT_EQ(get(tracker), reply);
}

// Commands whose reply only has to arrive; each changes one piece of state.
struct StateCase {
    const char* name;
    uint8_t code;
    // check receives a copy of the model taken before the command and the live model after it.
    void (*check)(const sim::TrackerModel& before, const sim::TrackerModel& after);
};

// Each entry pairs a code with its check, so "off, return to centre" and "off, keep value" differ
// only in what they expect of axisX and axisY.
const StateCase kStateCases[] = {
    {"restart", 0x00,
     [](const sim::TrackerModel& b, const sim::TrackerModel& a) {
         EXPECT_EQ(a.restarts, b.restarts + 1);
         EXPECT_FALSE(a.on);
     }},
    {"clear params", 0x01,
     [](const sim::TrackerModel& b, const sim::TrackerModel& a) {
         EXPECT_EQ(a.clearedParams, b.clearedParams + 1);
         // Clearing parameters must also undo the eeprom[7] edit that the loop makes before each
         // command.
         EXPECT_EQ(a.eeprom, sim::TrackerModel::factoryDefaults());
     }},
    {"calibration start", 0x02,
     [](const sim::TrackerModel& b, const sim::TrackerModel& a) {
         EXPECT_EQ(a.calibrationStarts, b.calibrationStarts + 1);
     }},
    {"calibration save", 0x03,
     [](const sim::TrackerModel& b, const sim::TrackerModel& a) {
         EXPECT_EQ(a.calibrationSaves, b.calibrationSaves + 1);
     }},
    {"calibration reset", 0x04,
     [](const sim::TrackerModel& b, const sim::TrackerModel& a) {
         EXPECT_EQ(a.calibrationResets, b.calibrationResets + 1);
     }},
    {"off, return to centre", 0x18,
     [](const sim::TrackerModel&, const sim::TrackerModel& a) {
         EXPECT_FALSE(a.on);
         EXPECT_EQ(a.axisX, 32767);
         EXPECT_EQ(a.axisY, 32767);
     }},
    {"off, keep value", 0x19,
     [](const sim::TrackerModel& b, const sim::TrackerModel& a) {
         EXPECT_FALSE(a.on);
         EXPECT_EQ(a.axisX, b.axisX);
         EXPECT_EQ(a.axisY, b.axisY);
     }},
    {"on", 0x1D, [](const sim::TrackerModel&, const sim::TrackerModel& a) { EXPECT_TRUE(a.on); }},
    {"reset centre", 0x1E,
     [](const sim::TrackerModel& b, const sim::TrackerModel& a) {
         EXPECT_EQ(a.resetCentreCount, b.resetCentreCount + 1);
         EXPECT_EQ(a.centreYaw, 0.0);
         EXPECT_EQ(a.centrePitch, 0.0);
     }},
};

TEST_F(ShortCommandTest, StateCommandsChangeStateAndAnswerAWellFormedReport) {
    for (const StateCase& c : kStateCases) {
        SCOPED_TRACE(c.name);
        // Every case starts from the same state, because the previous case's command changed it;
        // on must be true so that the off commands have something to change.
        sim::TrackerModel& model = hid->tracker();
        // A tracker that is on, centred off-axis, looking away, with an edited block.
        model.on = true;
        model.centreYaw = 5.0;
        model.centrePitch = 5.0;
        model.setHead(50.0, 20.0);
        model.eeprom[7] = 99;
        // A copy, because model is a reference that the command changes in place.
        const sim::TrackerModel before = model;
        // Shows the head pose moved the output, so a later return to 32767 comes from the command.
        ASSERT_NE(before.axisX, 32767);

        ASSERT_TRUE(command(tracker, c.code));
        const auto reply = get(tracker);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->size(), static_cast<std::size_t>(length()));
        EXPECT_EQ((*reply)[0], kId);
        // Byte 3 of each of these replies repeats the command code.
        EXPECT_EQ((*reply)[3], c.code);
        c.check(before, model);
    }
}

TEST_F(ShortCommandTest, AxesFollowTheHeadOnlyWhileOn) {
    sim::TrackerModel& model = hid->tracker();
    // The tracker starts off, so the head moves but the axes stay at the centre value 32767.
    model.setHead(90.0, 45.0);
    EXPECT_EQ(model.axisX, 32767) << "off: the output does not move";

    ASSERT_TRUE(command(tracker, 0x1D));
    // The expected values fit yaw -180..180 and pitch -90..90 spread over 0..65535 with the
    // fraction dropped: yaw 90 gives 270/360 of 65535, which is 49151.25, so 49151, and pitch 45
    // gives 135/180, the same.
    EXPECT_EQ(model.axisX, 49151);
    EXPECT_EQ(model.axisY, 49151);
    model.setHead(-180.0, -90.0);
    EXPECT_EQ(model.axisX, 0);
    EXPECT_EQ(model.axisY, 0);
    model.setHead(180.0, 200.0); // pitch beyond the range is clamped
    EXPECT_EQ(model.axisX, 65535);
    EXPECT_EQ(model.axisY, 65535);
    model.setHead(350.0, 0.0); // yaw wraps: 10 degrees to the left of straight ahead
    // 350 wraps to -10, so 170/360 of 65535 is 30947.08, giving 30947.
    EXPECT_EQ(model.axisX, 30947);

    // Set centre makes the present head the centre.
    ASSERT_TRUE(command(tracker, 0x1A, {0, 0, 0, 0}));
    // With the centre now at yaw 350 and pitch 0, the present head sits at the middle again.
    EXPECT_EQ(model.axisX, 32767);
    EXPECT_EQ(model.axisY, 32767);

    model.setHead(0.0, 0.0);
    // The value is captured before the output is frozen; it is measured against the new centre.
    const uint16_t heldX = model.axisX;
    ASSERT_TRUE(command(tracker, 0x19));
    model.setHead(-90.0, -45.0);
    EXPECT_EQ(model.axisX, heldX) << "off keeping value freezes the output";
    // Return to centre overrides the frozen value.
    ASSERT_TRUE(command(tracker, 0x18));
    EXPECT_EQ(model.axisX, 32767);
    EXPECT_EQ(model.axisY, 32767);
}

TEST_F(ShortCommandTest, MalformedRequestsFailWithAReason) {
    // The channel always sends the full report length; anything else is refused.
    Bytes shortReport = report({0xA5, 0x5A, 0x1D});
    // One byte short of the 65-byte report: refused with EINVAL, and the tracker stays off.
    shortReport.resize(64);
    EXPECT_FALSE(tracker->setFeature(shortReport.data(), shortReport.size()));
    EXPECT_EQ(tracker->lastError(), EINVAL);
    EXPECT_FALSE(hid->tracker().on);

    Bytes wrongId = report({0xA5, 0x5A, 0x1D});
    // The length is right, but report ID 0x01 instead of kId fails with EPIPE.
    wrongId[0] = 0x01;
    EXPECT_FALSE(tracker->setFeature(wrongId.data(), wrongId.size()));
    EXPECT_EQ(tracker->lastError(), EPIPE);
    EXPECT_FALSE(hid->tracker().on);

    Bytes buffer(65, 0);
    // A get under report ID 0x02 also fails.
    buffer[0] = 0x02;
    EXPECT_FALSE(tracker->getFeature(buffer.data(), buffer.size()));

    ASSERT_TRUE(command(tracker, 0x1D));
    // A good request sets lastError back to 0.
    EXPECT_EQ(tracker->lastError(), 0);
    EXPECT_TRUE(hid->tracker().on);
}

TEST_F(ShortCommandTest, GetFillsAtMostTheReportLength) {
    ASSERT_TRUE(command(tracker, 0x1B));
    // 100 bytes of 0x77: the reply fills indices 0 to 64, and index 65 onward keeps 0x77.
    Bytes big(100, 0x77);
    big[0] = kId;
    ASSERT_TRUE(tracker->getFeature(big.data(), big.size()));
    EXPECT_EQ(word(big, 2), 12345);
    EXPECT_EQ(big[64], 0x00);
    EXPECT_EQ(big[65], 0x77) << "bytes after the report length are left alone";

    // A 4-byte buffer still receives the histogram word at bytes 2 and 3; the rest of the reply is
    // cut off.
    Bytes small(4, 0);
    small[0] = kId;
    ASSERT_TRUE(tracker->getFeature(small.data(), small.size()));
    EXPECT_EQ(word(small, 2), 12345);
}

TEST_F(ShortCommandTest, InjectedRequestFailuresHitTheirTarget) {
    // getFails counts down: two gets fail with EIO, the third succeeds, and the command before
    // them is not affected.
    hid->faults().getFails = 2;
    ASSERT_TRUE(command(tracker, 0x1B));
    EXPECT_FALSE(get(tracker));
    EXPECT_EQ(tracker->lastError(), EIO);
    EXPECT_FALSE(get(tracker));
    EXPECT_TRUE(get(tracker)) << "the counter is used up";

    // -1 never runs out, and target limits setFails to the tracker, so the indicator's LED command
    // still goes through.
    hid->faults().setFails = -1;
    hid->faults().target = sim::FaultTarget::Tracker;
    EXPECT_FALSE(command(tracker, 0x1D));
    EXPECT_FALSE(hid->tracker().on) << "a failed request does not reach the firmware";
    EXPECT_TRUE(command(indicator, 0x0B, {0x11, 125, 0, 0}));
    EXPECT_TRUE(hid->indicator().irOn);
    EXPECT_FALSE(command(tracker, 0x1D)) << "-1 means always";
}

TEST_F(ShortCommandTest, ZeroReportLengthRefusesEveryRequest) {
    // Both channels report length 0, and the full-size set and get are then refused while the
    // tracker stays off.
    hid->faults().zeroReportLength = true;
    EXPECT_EQ(tracker->featureReportLength(), 0);
    EXPECT_EQ(indicator->featureReportLength(), 0);
    const Bytes bytes = report({0xA5, 0x5A, 0x1D});
    EXPECT_FALSE(tracker->setFeature(bytes.data(), bytes.size()));
    Bytes buffer(65, 0);
    buffer[0] = kId;
    EXPECT_FALSE(tracker->getFeature(buffer.data(), buffer.size()));
    EXPECT_FALSE(hid->tracker().on);
}

} // namespace
