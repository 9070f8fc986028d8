#pragma once
// The running program's place on the session bus: its name (the application id the desktop
// entry and the AppStream file use), object, interface and the errors its methods answer with.
// The interface itself is described by data/dbus/org.example.quivra.ControlCenter.xml.

namespace platform::bus {

inline constexpr char kService[] = "org.example.quivra.ControlCenter";
inline constexpr char kObjectPath[] = "/org/example/quivra/ControlCenter";
inline constexpr char kInterface[] = "org.example.quivra.ControlCenter";

// Named errors; the message is one plain line.
inline constexpr char kErrorDeviceMissing[] =
    "org.example.quivra.ControlCenter.Error.DeviceMissing";
inline constexpr char kErrorRefused[] = "org.example.quivra.ControlCenter.Error.Refused";
inline constexpr char kErrorExchangeFailed[] =
    "org.example.quivra.ControlCenter.Error.ExchangeFailed";
inline constexpr char kErrorBusy[] = "org.example.quivra.ControlCenter.Error.Busy";

// The message of a failed parameter read starts with this; the device's or system's reason
// follows, so that a client can word the failure as it would word its own read.
inline constexpr char kParameterReadFailed[] = "the parameter read failed: ";

// A method that waits behind a tracker exchange answers within this time; clients wait so long.
inline constexpr int kCallTimeoutMs = 30000;
// Before that, a client asks the bus daemon who holds the name and the program whether it is
// alive, each within this time: a stopped or foreign owner must not hold a client for long.
inline constexpr int kProbeTimeoutMs = 2000;

} // namespace platform::bus
