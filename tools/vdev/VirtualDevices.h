#pragma once
// The virtual devices qcc_vdev serves: the tracker, indicator, bootloader and an unrelated HID
// device answered by the simulator's firmware models, and the game controller; with the command
// lines that drive them (VirtualDevicesCommands.cpp) and the press bench (VirtualDevicesBench.cpp).

#include "FirmwareDevice.h"
#include "Gamepad.h"

#include "sim/SimHid.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace vdev {

using Clock = std::chrono::steady_clock;

struct Options {
    int trackerLength = sim::SimConfig{}.reportLength;
    int indicatorLength = sim::SimConfig{}.reportLength;
    int restartMs = sim::SimConfig{}.restartAfterWriteMs;
    bool tracker = true;
    bool indicator = true;
    bool gamepad = false;
    bool wireLog = false;
    bool usb = false;
    int indicatorRelease = -1; // as configured when negative
};

// A run of presses measured by the "bench" command.
struct Bench {
    int wanted = 0;
    unsigned button = 0;
    std::vector<double> latenciesMs;
    int missed = 0;
    bool pressed = false;
    bool awaitingReply = false; // the program has yet to read the reply to its set centre
    Clock::time_point pressedAt{};
    int centresBefore = 0;
    Clock::time_point nextAt{};
};

class VirtualDevices {
public:
    explicit VirtualDevices(const Options& options);

    int run();

private:
    // Devices plugged in whose host has yet to take them in (USB enumeration): the start's
    // "ready", the plug command's answer or the restarted tracker's event waits for them.
    enum class Await { Start, Answer, Back };
    struct Awaited {
        FirmwareDevice* device;
        Await kind;
    };
    std::string command(const std::string& line);
    std::string plug(const std::string& what, bool in);
    std::string fault(const std::string& name, const std::string& value);
    std::string state() const;
    std::string wire(const std::string& role) const;
    void afterRequests();
    void leave(FirmwareDevice& device, sim::Outcome outcome);
    void sendAxes(bool always);
    void stepBench();
    std::optional<Clock::time_point> nextWake() const;
    void awaitPresence(FirmwareDevice& device, Await kind);
    void checkPresence();
    bool blocked() const;
    void readCommands();
    void runCommands();

    Options m_options;
    sim::SimConfig m_config;
    sim::Faults m_faults;
    sim::TrackerModel m_trackerModel;
    sim::IndicatorModel m_indicatorModel;
    FirmwareDevice m_tracker;
    FirmwareDevice m_indicator;
    FirmwareDevice m_boot;
    FirmwareDevice m_unrelated; // a HID device of no interest to the program
    Gamepad m_gamepad;
    std::optional<Clock::time_point> m_comeback; // a restarting tracker plugs in again then
    uint16_t m_sentX = 0, m_sentY = 0;
    bool m_sentAny = false;
    std::optional<Bench> m_bench;
    struct Leaving {
        FirmwareDevice* device;
        sim::Outcome outcome;
        Clock::time_point at;
    };
    std::vector<Leaving> m_leaving; // devices that answered their last request and go
    std::vector<Awaited> m_awaiting;
    std::string m_commands; // command lines not yet run
    bool m_inputOpen = true;
    bool m_quit = false;
};

} // namespace vdev
