#include "platform/hid/linux/HidapiOpen.h"

#include "platform/hid/linux/NodeLock.h"

#include <QFile>

#include <hidapi/hidapi.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>

#include <unistd.h>

namespace platform::hidraw {

namespace {

// hidapi keeps process-wide state; it is initialised once, on the first open, on the Qt thread,
// and hidapi starts no threads of its own on Linux. A feature request may run on a thread of its
// own (mayBlock); it touches only its device's state and the thread's errno. hid_exit is not
// called: the library holds nothing that outlives the process.
bool hidapiReady() {
    static const bool ready = hid_init() == 0;
    return ready;
}

int errnoOr(int fallback) {
    return errno != 0 ? errno : fallback;
}

class HidapiHandle final : public HidrawHandle {
public:
    HidapiHandle(hid_device* device, NodeLock lock) : m_device(device), m_lock(std::move(lock)) {}
    ~HidapiHandle() override { hid_close(m_device); } // then the lock goes
    HidapiHandle(const HidapiHandle&) = delete;
    HidapiHandle& operator=(const HidapiHandle&) = delete;

    long getFeature(uint8_t* buffer, std::size_t size) override {
        // hidapi reports a failure through errno (it keeps the ioctl's); EIO when it has none.
        errno = 0;
        const int got = hid_get_feature_report(m_device, buffer, std::min(size, kMaxTransfer));
        return got < 0 ? -errnoOr(EIO) : got;
    }

    long sendFeature(const uint8_t* buffer, std::size_t size) override {
        if (size > kMaxTransfer) {
            return -EMSGSIZE;
        }
        errno = 0;
        const int sent = hid_send_feature_report(m_device, buffer, size);
        return sent < 0 ? -errnoOr(EIO) : sent;
    }

    bool mayBlock() const override { return true; }

private:
    hid_device* m_device;
    NodeLock m_lock; // held for as long as the device is open
};

OpenResult failure(int error, QString message) {
    OpenResult result;
    result.error = error;
    result.message = std::move(message);
    return result;
}

} // namespace

QString openFailureMessage(const QString& path, int error) {
    QString message =
        QStringLiteral("Cannot open %1 (%2)")
            .arg(path, QString::fromStdString(std::generic_category().message(error)));
    if (error == EACCES || error == EPERM) {
        message += QStringLiteral(": your user may not use this device. Install the package's "
                                  "udev rule, or write one with \"quivractl udev-rule\" into "
                                  "/etc/udev/rules.d/, then plug the device in again");
    }
    return message;
}

OpenResult openWithHidapi(const QString& path) {
    if (qEnvironmentVariableIsSet(kNoRealHidVariable)) {
        return failure(EPERM, QStringLiteral("Cannot open %1: real HID devices are disabled in "
                                             "this process")
                                  .arg(path));
    }
    const QByteArray nativePath = QFile::encodeName(path);
    // hid_open_path gives no reason of its own; ask the file system first so that a missing
    // permission is named as such instead of a bare failure.
    if (::access(nativePath.constData(), R_OK | W_OK) != 0) {
        const int error = errnoOr(EIO);
        return failure(error, openFailureMessage(path, error));
    }
    // Taken before the device is opened, so that the exchanges of another program that holds
    // it are never disturbed.
    int lockError = 0;
    NodeLock lock = NodeLock::acquire(path, &lockError);
    if (!lock.held()) {
        return failure(lockError, lockError == EBUSY
                                      ? QStringLiteral("%1 is in use by another program").arg(path)
                                      : openFailureMessage(path, lockError));
    }
    if (!hidapiReady()) {
        return failure(EIO,
                       QStringLiteral("Cannot open %1: the HID library failed to start").arg(path));
    }
    errno = 0;
    hid_device* device = hid_open_path(nativePath.constData());
    if (!device) {
        const int error = errnoOr(EIO);
        return failure(error, openFailureMessage(path, error));
    }
    OpenResult result;
    result.handle = std::make_unique<HidapiHandle>(device, std::move(lock));
    return result;
}

} // namespace platform::hidraw
