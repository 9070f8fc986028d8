#pragma once
// The short commands of the tracker and the indicator as data: their codes, the indicator's LED
// mask bits, and the one helper that lays out a short request.
//
// A short request is 0x59 (report ID), 0xA5, 0x5A, the command code, then the command's own
// bytes; the channel pads it with zeros (or cuts it) to the device's feature-report length.
// Long transfers carry the same codes with bit 7 set in byte 2 instead of 0x5A (HID.h).

#include "devicelink/HID.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace ynq {

namespace cmd {
constexpr uint8_t kRestart = 0x00;         // tracker or indicator restarts; no reply
constexpr uint8_t kClearParams = 0x01;     // tracker forgets its parameters; no reply
constexpr uint8_t kClbrStart = 0x02;       // tracker calibration start; no reply
constexpr uint8_t kClbrSave = 0x03;        // tracker calibration save; no reply
constexpr uint8_t kClbrReset = 0x04;       // tracker calibration reset; no reply
constexpr uint8_t kReadEeprom = 0x05;      // long read of the parameter block (0xC5 on the wire)
constexpr uint8_t kReadRam = 0x06;         // long read of the working copy (0xC6 on the wire)
constexpr uint8_t kWriteEeprom = 0x07;     // long write of the parameter block (0x87)
constexpr uint8_t kLed = 0x0B;             // indicator: bytes 4..7 mask, IR, blue, red level
constexpr uint8_t kOffReturnCenter = 0x18; // tracker off, output returns to the centre
constexpr uint8_t kOffCurrentValue = 0x19; // tracker off, output keeps its value
constexpr uint8_t kSetCenter = 0x1A;       // bytes 4..7 random; reply 0x88 + their complements
constexpr uint8_t kHistogram = 0x1B;       // bytes 4..7 random; reply bytes 2..3 the value
constexpr uint8_t kOn = 0x1D;              // tracker on
constexpr uint8_t kResetCenter = 0x1E;     // tracker forgets its centre
constexpr uint8_t kBootStep1 = 0x3B;       // bootloader entry: this, 10 ms, then kBootStep2
constexpr uint8_t kBootStep2 = 0x55;
} // namespace cmd

// The LED command's mask (report byte 4). A low-nibble bit selects an LED for this command; the
// high-nibble bit of the same LED says whether it is lit (at the level in bytes 5..7).
namespace led {
constexpr uint8_t kSelectIr = 1u << 0;
constexpr uint8_t kSelectBlue = 1u << 1;
constexpr uint8_t kSelectRed = 1u << 2;
constexpr uint8_t kLitIr = 1u << 4;
constexpr uint8_t kLitBlue = 1u << 5;
constexpr uint8_t kLitRed = 1u << 6;

// The masks the program sends. Blue and red are always lit together with the infrared LED and
// switched off with it; "all off" lights all three at level 0.
constexpr uint8_t kIrOn = kSelectIr | kLitIr;
constexpr uint8_t kIrOff = kSelectIr;
constexpr uint8_t kBlueOn = kSelectIr | kSelectBlue | kLitIr | kLitBlue;
constexpr uint8_t kBlueOff = kSelectIr | kSelectBlue;
constexpr uint8_t kRedOn = kSelectIr | kSelectRed | kLitIr | kLitRed;
constexpr uint8_t kRedOff = kSelectIr | kSelectRed;
constexpr uint8_t kAllOff = kSelectIr | kSelectBlue | kSelectRed | kLitIr | kLitBlue | kLitRed;

static_assert(kIrOn == 0x11);
static_assert(kIrOff == 0x01);
static_assert(kBlueOn == 0x33);
static_assert(kBlueOff == 0x03);
static_assert(kRedOn == 0x55);
static_assert(kRedOff == 0x05);
static_assert(kAllOff == 0x77);
} // namespace led

// The buffer a short command is built in: large enough for every command's bytes (the
// set-centre and histogram requests are sent as all 128 bytes, cut to the report length).
constexpr std::size_t kShortRequestSize = 128;
using ShortRequestBytes = std::array<uint8_t, kShortRequestSize>;

// Offsets inside a short request.
constexpr std::size_t kShortCodeAt = 3; // the command code
constexpr std::size_t kShortArgsAt = 4; // first byte of the command's own data

// 0x59, 0xA5, 0x5A, code, then `args`, the rest zeros. Arguments past the buffer are dropped
// (no command of these devices has more than eight).
constexpr ShortRequestBytes ShortRequest(uint8_t code, std::initializer_list<uint8_t> args = {}) {
    ShortRequestBytes r{};
    r[0] = kReportId;
    r[1] = kRequestHeader;
    r[2] = kShortCommand;
    r[kShortCodeAt] = code;
    std::size_t at = kShortArgsAt;
    for (const uint8_t a : args) {
        if (at == r.size())
            break;
        r[at++] = a;
    }
    return r;
}

} // namespace ynq
