#include "platform/desktop/ChannelListener.h"

#include <QFile>
#include <QLocalSocket>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {

namespace {

QString SystemText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

ChannelListener::ChannelListener(QObject* parent) : QObject(parent) {
    retry_.setSingleShot(true);
    retry_.setInterval(kRetryMs);
    connect(&retry_, &QTimer::timeout, this, [this] {
        setAccepting(true);
        acceptWaiting();
    });
}

ChannelListener::~ChannelListener() {
    close();
}

void ChannelListener::close() {
    retry_.stop();
    notifier_.reset();
    if (fd_ < 0)
        return;
    ::close(fd_);
    fd_ = -1;
    // Only our own socket file: another instance may have taken the name since.
    struct stat st {};
    const QByteArray name = QFile::encodeName(path_);
    if (::lstat(name.constData(), &st) == 0 && st.st_dev == device_ && st.st_ino == inode_)
        ::unlink(name.constData());
}

bool ChannelListener::Listen(const QString& path, QString* error) {
    close();
    const auto fail = [&](const QString& why) {
        *error = QStringLiteral("cannot listen on %1: %2").arg(path, why);
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
        return false;
    };
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (static_cast<std::size_t>(name.size()) >= sizeof address.sun_path)
        return fail(QStringLiteral("the path is too long for a socket (%1 bytes, at most %2)")
                        .arg(name.size())
                        .arg(sizeof address.sun_path - 1));
    std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));

    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd_ < 0)
        return fail(SystemText(errno));
    ::unlink(name.constData()); // a socket left behind by a crash
    if (::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return fail(SystemText(errno));
    struct stat st {};
    if (::chmod(name.constData(), 0600) != 0 || ::lstat(name.constData(), &st) != 0) {
        const int why = errno;
        ::unlink(name.constData());
        return fail(SystemText(why));
    }
    if (::listen(fd_, SOMAXCONN) != 0) {
        const int why = errno;
        ::unlink(name.constData());
        return fail(SystemText(why));
    }
    path_ = path;
    device_ = st.st_dev;
    inode_ = st.st_ino;
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &ChannelListener::acceptWaiting);
    return true;
}

void ChannelListener::acceptWaiting() {
    for (int taken = 0; fd_ >= 0 && taken < kAcceptsPerWake;) {
        const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return;
            // Out of descriptors or memory: the connection stays in the backlog. Listening
            // goes on; the accept is tried again shortly rather than at once, which would spin
            // on a socket that stays readable.
            ++acceptFailures_;
            setAccepting(false);
            retry_.start();
            return;
        }
        ++taken;
        auto* socket = new QLocalSocket;
        if (!socket->setSocketDescriptor(fd, QLocalSocket::ConnectedState, QIODevice::ReadWrite)) {
            delete socket;
            ::close(fd);
            continue;
        }
        emit connectionAccepted(socket);
    }
}

// Runs while the process may have no descriptor left. UBSan's check of an object's dynamic type
// validates a type it has not met yet by writing into a pipe, which then cannot be made, and it
// would report a sound notifier as a bad object; the check is left out of this one call.
#if defined(__GNUC__)
__attribute__((no_sanitize("vptr")))
#endif
void ChannelListener::setAccepting(bool on) {
    if (notifier_)
        notifier_->setEnabled(on);
}

} // namespace platform
