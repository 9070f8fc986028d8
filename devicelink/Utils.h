#pragma once
// Small routines shared by the device link and the core: the message-pumping wait, the CRC-16
// that protects long transfers, bit helpers, a hexadecimal text parser, a clamp at zero and the
// hexadecimal texts of traces and version numbers.

#include <QByteArray>
#include <QString>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>

namespace YnqUtils {

// Waits at least `milliseconds` on a monotonic clock while the Qt event loop keeps running:
// pending events are handled at once, then the thread sleeps until the next event or the
// deadline. Timers, input and device notifications run inside the wait, and so may further
// Delays; each returns only after its own deadline (an inner wait that outlasts an outer one
// makes the outer one late, never early). 0 returns at once without handling anything. On a
// thread without an event dispatcher (no QCoreApplication yet) it is a plain sleep.
void Delay(uint32_t milliseconds);
// The same wait up to a deadline on the steady clock, for a wait counted from an earlier moment (a
// device's answer). A deadline already passed handles the pending events and returns.
void DelayUntil(std::chrono::steady_clock::time_point deadline);
// Delay that also returns once `stop` is true (checked before the wait and after every event
// handled inside it): for waits that are pointless once the program is leaving.
void DelayUnless(uint32_t milliseconds, const bool& stop);
// Whether the waits above handle events (they do unless switched off). Off only where the event
// loop must never run again: the process is ending from inside it (its display went away), and
// the last exchanges with the devices then wait as plain sleeps, and device requests run on the
// calling thread.
void SetWaitsHandleEvents(bool handle);

// One byte of CRC-16/MODBUS (reflected polynomial 0xA001, least significant bit first).
uint16_t Crc16Update(uint16_t crc, uint8_t b);

// CRC-16/MODBUS of data[start .. endPos-1] (initial 0xFFFF, no final xor) into `crc`.
// Returns false, leaving crc = 0xFFFF, when endPos is 0 or start > endPos - 1. endPos must not
// exceed data.size(); a range past the end also returns false.
bool Crc16Block(std::span<const uint8_t> data, uint16_t start, uint16_t endPos, uint16_t& crc);

inline void SetBit(uint8_t& b, unsigned n) {
    b = static_cast<uint8_t>(b | (1u << n));
}
inline bool BitIsSet(uint16_t w, unsigned n) {
    return (w & (1u << n)) == (1u << n);
}

// Position of c in "0123456789ABCDEF", or -1 (lower-case letters are not digits here).
int HexDigitValue(char c);

// Parses `s` as hexadecimal (letters of either case). True with the value when every character is
// a digit; false with value 0 otherwise. An empty text gives true and 0. Eight digits fill the
// 32-bit result (FFFFFFFF gives -1); longer texts keep only their last eight digits.
bool HexToInt(const QByteArray& s, int32_t& value);

inline int32_t ClampToZero(int32_t a) {
    return a > 0 ? a : 0;
}

// Bytes as two upper-case hex digits each, separated by blanks, no trailing blank.
QString HexBytes(std::span<const uint8_t> bytes);

// Two upper-case hex digits of a byte: 0x0A gives "0A".
QString Hex2(uint8_t b);

// Four upper-case hex digits of a 16-bit value: 0x1A2B gives "1A2B".
QString Hex4(uint16_t w);

// A device release number as the version text the program shows: 0x0102 gives "01.02" (the
// two bytes as two hex digits each, joined by a dot).
QString VersionText(uint16_t release);

} // namespace YnqUtils
