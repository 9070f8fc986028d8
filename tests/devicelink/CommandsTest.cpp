// Short requests as the commands build them: the bytes laid out by the one helper, and what the
// channel puts on the wire from them.
#include "ScriptedHidDevice.h"

#include "devicelink/Commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace {

using namespace ynq;

// Golden requests: the first bytes each command writes, written out by hand from the short
// command layout (0x59, 0xA5, 0x5A, code, the command's bytes).
struct RequestCase {
    const char* what;
    ShortRequestBytes request;
    Bytes head;
};

const RequestCase kRequests[] = {
    {"on", ShortRequest(cmd::kOn), {0x59, 0xA5, 0x5A, 0x1D}},
    {"off_return_centre", ShortRequest(cmd::kOffReturnCenter), {0x59, 0xA5, 0x5A, 0x18}},
    {"restart", ShortRequest(cmd::kRestart), {0x59, 0xA5, 0x5A, 0x00}},
    {"boot_step_2", ShortRequest(cmd::kBootStep2), {0x59, 0xA5, 0x5A, 0x55}},
    {"led_blue_on",
     ShortRequest(cmd::kLed, {led::kBlueOn, 125, 255, 0}),
     {0x59, 0xA5, 0x5A, 0x0B, 0x33, 0x7D, 0xFF, 0x00}},
    {"led_all_off",
     ShortRequest(cmd::kLed, {led::kAllOff, 0, 0, 0}),
     {0x59, 0xA5, 0x5A, 0x0B, 0x77}},
    {"set_centre",
     ShortRequest(cmd::kSetCenter, {0x34, 0x12, 0xCD, 0xAB}),
     {0x59, 0xA5, 0x5A, 0x1A, 0x34, 0x12, 0xCD, 0xAB}},
};

class ShortRequestBytesTest : public testing::TestWithParam<RequestCase> {};

TEST_P(ShortRequestBytesTest, HeadThenZeros) {
    const RequestCase& c = GetParam();
    ASSERT_EQ(c.request.size(), 128u);
    EXPECT_TRUE(std::equal(c.head.begin(), c.head.end(), c.request.begin()));
    EXPECT_TRUE(std::all_of(c.request.begin() + static_cast<std::ptrdiff_t>(c.head.size()),
                            c.request.end(), [](uint8_t b) { return b == 0; }));
}

INSTANTIATE_TEST_SUITE_P(Commands, ShortRequestBytesTest, testing::ValuesIn(kRequests),
                         [](const auto& instance) { return std::string(instance.param.what); });

// The helper's 128-byte request reaches the device exactly as the short arrays the commands
// send: the channel cuts or pads both to the same report, whatever the report length.
class ShortRequestOnTheWire : public testing::TestWithParam<int> {};

TEST_P(ShortRequestOnTheWire, SameReportAsTheShortArray) {
    ScriptedHidDevice device(GetParam());
    TynqHidDevice channel;
    channel.SetHidDev(&device);
    for (const RequestCase& c : kRequests) {
        SCOPED_TRACE(c.what);
        device.written.clear();
        ASSERT_TRUE(channel.SendFReport(c.request));
        ASSERT_TRUE(channel.SendFReport(c.head));
        ASSERT_EQ(device.written.size(), 2u);
        EXPECT_EQ(device.written[0].size(), static_cast<std::size_t>(GetParam()));
        EXPECT_EQ(device.written[0], device.written[1]);
    }
}

INSTANTIATE_TEST_SUITE_P(ReportLengths, ShortRequestOnTheWire, testing::Values(10, 65, 129, 256));

} // namespace
