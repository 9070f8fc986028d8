#pragma once
// Runs qcc_vdev beside a test inside the QEMU guest and talks to it, line by line. Tests that
// use it skip where the kernel offers no uhid (the host, a user without access). With
// QCC_VDEV_USB set in the environment the devices are USB gadgets on dummy controllers, driven
// by usbhid, instead of uhid devices.

#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdint>

#include <gtest/gtest.h>

#include <unistd.h>

namespace guest {

// The tracker's product id in the tests' configuration.
inline constexpr uint16_t kTrackerId = 0xA7B1;

class VirtualDevices {
public:
    ~VirtualDevices() { Stop(); }

    // Starts qcc_vdev with `args` and waits until its devices are plugged in and udev has set
    // their nodes up. False (with a test failure) when it does not start.
    bool Start(const QStringList& args = {}) {
        process_.setProgram(QStringLiteral(QCC_VDEV));
        process_.setArguments(OverUsb() ? args + QStringList{QStringLiteral("--usb")} : args);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start();
        if (!process_.waitForStarted(10000)) {
            ADD_FAILURE() << "qcc_vdev did not start";
            return false;
        }
        const QString first = ReadLine();
        if (first != QLatin1String("ready")) {
            ADD_FAILURE() << "qcc_vdev: " << first.toStdString();
            return false;
        }
        Settle();
        return true;
    }

    void Stop() {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.write("quit\n");
        if (!process_.waitForFinished(10000))
            process_.kill();
        process_.waitForFinished(10000);
        Settle();
    }

    // Sends one command; returns its answer ("ok ..." or "error ..."), skipping event lines.
    QString Command(const QString& command) {
        process_.write((command + QLatin1Char('\n')).toUtf8());
        for (;;) {
            QString line = ReadLine();
            if (line.isEmpty() || line.startsWith(QLatin1String("ok")) ||
                line.startsWith(QLatin1String("error")))
                return line;
        }
    }

    // One field of the "state" answer ("centres", "on", ...); empty when it has none.
    QString Field(const QString& name) {
        const QStringList fields = Command(QStringLiteral("state")).split(QLatin1Char(' '));
        for (const QString& field : fields)
            if (field.startsWith(name + QLatin1Char('=')))
                return field.mid(name.size() + 1);
        return QString();
    }

    // Waits until udev has handled every event so far.
    static void Settle() {
        QProcess::execute(QStringLiteral("udevadm"),
                          {QStringLiteral("settle"), QStringLiteral("--timeout=60")});
    }

    // Skips the test unless the kernel offers uhid (or the USB gadgets) and uinput to this
    // process.
    static bool Available() {
        const char* devices = OverUsb() ? "/sys/kernel/config/usb_gadget" : "/dev/uhid";
        return ::access(devices, R_OK | W_OK) == 0 && ::access("/dev/uinput", R_OK | W_OK) == 0;
    }

    // Whether the devices reach the kernel as USB devices.
    static bool OverUsb() { return qEnvironmentVariableIsSet("QCC_VDEV_USB"); }

private:
    QString ReadLine() {
        // Under TCG a command may take a few seconds.
        while (!process_.canReadLine()) {
            if (!process_.waitForReadyRead(60000))
                return QString();
        }
        return QString::fromUtf8(process_.readLine()).trimmed();
    }

    QProcess process_;
};

} // namespace guest

#define QCC_REQUIRE_GUEST()                                                                        \
    do {                                                                                           \
        if (!guest::VirtualDevices::Available())                                                   \
            GTEST_SKIP() << "no /dev/uhid and /dev/uinput here: run in the guest "                 \
                            "(tests/guest/run.sh)";                                                \
    } while (false)
