// The wire trace's scripted session (tests/core/WireTrace.h) over the kernel: the core drives the
// hidraw backend, the kernel carries every report through hidraw and uhid (or usbhid and a USB
// gadget) to qcc_vdev's firmware models, and the reports in both directions, as the program sent
// and received them, must be those of the golden file the simulator's run is held to. Each
// set-feature must also have reached the device as sent: qcc_vdev's own log of what arrived is
// compared with the program's.
//
// Timing: every lower bound holds as it stands (they are the program's own waits). The upper
// bounds are wider (kGuestWidening): a step's first report may come 1500 ms later than the
// simulator's run allows, since after a device leaves or arrives it waits until udev in the guest
// has handled the kernel's event and the monitor reported it (the simulator notifies at once);
// every other report 500 ms later, since under TCG the guest runs code about ten times slower
// than the host and each feature request is a round trip through the kernel and a second process
// (5-13 ms here, against microseconds in the simulator). Over USB (QCC_VDEV_USB) a step's first
// report may come 5000 ms late: a device that arrives is enumerated by the guest's USB host first
// (a dozen control transfers in 1 ms frames, a second or two under TCG) before udev sees it. The
// test prints how late the latest reports of each kind came.
#include "GuestFixture.h"
#include "RecordingHid.h"

#include "../core/WireTrace.h"

#include "platform/hid/linux/LinuxHid.h"

#include <QElapsedTimer>

#include <cstdio>

namespace {

using namespace wiretrace;

constexpr Widening kGuestWidening{1500, 500};
constexpr Widening kUsbWidening{5000, 500};
constexpr int kGuestWaitLimitMs = 60000;

QString RoleOf(const platform::HidAttributes& attributes) {
    if (attributes.vendorId == 0x1209 && attributes.productId == 0xA7B1)
        return QStringLiteral("tracker");
    if (attributes.vendorId == 0x1209 && attributes.productId == 0xA7B2)
        return QStringLiteral("indicator");
    return QStringLiteral("other");
}

// qcc_vdev's devices behind the hidraw backend, recorded on the program's side.
class KernelDevices : public TraceDevices {
public:
    explicit KernelDevices(guest::VirtualDevices& vdev) : vdev_(vdev) {}
    std::unique_ptr<platform::HidController> CreateController() override {
        clock_.start();
        return std::make_unique<guest::RecordingHidController>(createLinuxHidController(), RoleOf,
                                                               wire_, clock_);
    }
    void PlugTracker(bool plugged) override {
        EXPECT_TRUE(vdev_
                        .Command(plugged ? QStringLiteral("plug tracker")
                                         : QStringLiteral("unplug tracker"))
                        .startsWith(QLatin1String("ok")));
    }
    void FailNextCentreEcho() override {
        EXPECT_TRUE(vdev_.Command(QStringLiteral("fault centre-bad-echo 1"))
                        .startsWith(QLatin1String("ok")));
    }
    qint64 ElapsedMs() const override { return clock_.isValid() ? clock_.elapsed() : 0; }
    std::vector<sim::WireRecord> Wire() const override { return *wire_; }

private:
    guest::VirtualDevices& vdev_;
    QElapsedTimer clock_; // the records' clock, started with the controller
    std::shared_ptr<std::vector<sim::WireRecord>> wire_ =
        std::make_shared<std::vector<sim::WireRecord>>();
};

// The set-feature reports the program sent to `role` that succeeded, as hexadecimal lines.
QStringList SentSets(const std::vector<sim::WireRecord>& wire, const QString& role) {
    QStringList sets;
    for (const sim::WireRecord& record : wire)
        if (record.kind == sim::WireRecord::Kind::Set && record.ok && record.device == role)
            sets << QString::fromLatin1(record.bytes.toHex());
    return sets;
}

TEST(WireTraceOverTheKernel, TheScriptedSessionGivesTheGoldenBytes) {
    QCC_REQUIRE_GUEST();
    std::vector<Line> run;
    for (const int reportLength : {65, 10}) {
        SCOPED_TRACE(reportLength);
        guest::VirtualDevices vdev;
        ASSERT_TRUE(vdev.Start({QStringLiteral("--tracker-length"), QString::number(reportLength),
                                QStringLiteral("--indicator-length"), QString::number(reportLength),
                                QStringLiteral("--restart-ms"), QString::number(kRestartMs),
                                QStringLiteral("--wire-log")}));
        KernelDevices devices(vdev);
        RunScenario(devices, reportLength, run, kGuestWaitLimitMs);
        if (::testing::Test::HasFatalFailure())
            return;

        // What arrived at the devices, as qcc_vdev logged it, is what the program sent.
        for (const QString& role : {QStringLiteral("tracker"), QStringLiteral("indicator")}) {
            SCOPED_TRACE(role.toStdString());
            const QString answer = vdev.Command(QStringLiteral("wire ") + role);
            ASSERT_TRUE(answer.startsWith(QLatin1String("ok"))) << answer.toStdString();
            QStringList arrived = answer.split(QLatin1Char(' '), Qt::SkipEmptyParts).mid(1);
            const QStringList sent = SentSets(devices.Wire(), role);
            EXPECT_EQ(arrived.size(), sent.size());
            for (qsizetype i = 0; i < std::min(arrived.size(), sent.size()); ++i)
                ASSERT_EQ(arrived[i].toStdString(), sent[i].toStdString()) << "set-feature " << i;
        }
    }

    QString error;
    const std::vector<Line> golden = ReadGolden(QStringLiteral(QCC_GOLDEN_TRACE), &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const QString difference = FirstDifference(
        golden, run, guest::VirtualDevices::OverUsb() ? kUsbWidening : kGuestWidening);
    EXPECT_TRUE(difference.isEmpty()) << difference.toStdString();
    const Lateness late = LatestBeyondUpper(golden, run);
    std::printf("    beyond the simulator's upper bounds at most: %lld ms for a step's first "
                "report (golden line %d), %lld ms for the others (golden line %d)\n",
                static_cast<long long>(late.firstByMs), late.firstLine,
                static_cast<long long>(late.otherByMs), late.otherLine);
}

} // namespace
