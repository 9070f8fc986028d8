#include "platform/desktop/SingleInstance.h"

#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {
constexpr int kHeaderSize = 8; // dwData, cbData
constexpr quint32 kMaxData = 64 * 1024;
} // namespace

SingleInstance::SingleInstance(QString instanceName, QString runtimeFolder, QObject* parent)
    : QObject(parent), name_(std::move(instanceName)), folder_(std::move(runtimeFolder)) {
    // Qt gives $XDG_RUNTIME_DIR, else <temporary folder>/runtime-<user>, which it makes with
    // mode 0700; it gives nothing when that folder is somebody else's.
    if (folder_.isEmpty())
        folder_ = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

bool SingleInstance::IsPrivateFolder(const QString& folder, uint uid, QString* why) {
    const auto refuse = [&](const QString& reason) {
        if (why)
            *why = reason;
        return false;
    };
    struct stat st {};
    if (::lstat(QFile::encodeName(folder).constData(), &st) != 0)
        return refuse(errno == ENOENT ? QStringLiteral("does not exist")
                                      : QString::fromLocal8Bit(std::strerror(errno)));
    if (S_ISLNK(st.st_mode))
        return refuse(QStringLiteral("is a symbolic link"));
    if (!S_ISDIR(st.st_mode))
        return refuse(QStringLiteral("not a folder"));
    if (st.st_uid != uid)
        return refuse(QStringLiteral("owned by user id %1, not %2").arg(st.st_uid).arg(uid));
    if ((st.st_mode & 077) != 0)
        return refuse(QStringLiteral("mode %1: other users may enter or change it (want 700)")
                          .arg(st.st_mode & 07777, 0, 8));
    if (why)
        why->clear();
    return true;
}

SingleInstance::~SingleInstance() {
    if (server_)
        server_->close();
    server_.reset();
    lock_.reset(); // unlocks and removes the lock file
}

QString SingleInstance::InstanceNameFor(const QString& executablePath) {
    return QFileInfo(executablePath).fileName() + QStringLiteral("MUTEX");
}

QString SingleInstance::socketPath() const {
    return folder_ + QLatin1Char('/') + name_;
}
QString SingleInstance::lockPath() const {
    return folder_ + QLatin1Char('/') + name_ + QStringLiteral(".lock");
}

SingleInstance::Role SingleInstance::Claim(int handOverTimeoutMs) {
    if (claimed_)
        return role_;
    claimed_ = true;
    if (folder_.isEmpty()) {
        error_ = QStringLiteral("no private runtime folder: neither XDG_RUNTIME_DIR nor "
                                "%1/runtime-<user> can be used")
                     .arg(QDir::tempPath());
        return role_ = Role::Failed;
    }
    if (!QFileInfo::exists(folder_)) {
        QDir().mkpath(QFileInfo(folder_).absolutePath());
        if (::mkdir(QFile::encodeName(folder_).constData(), 0700) != 0 && errno != EEXIST) {
            error_ = QStringLiteral("cannot create the runtime folder %1: %2")
                         .arg(folder_, QString::fromLocal8Bit(std::strerror(errno)));
            return role_ = Role::Failed;
        }
    }
    // A symbolic link (e.g. $XDG_RUNTIME_DIR) is followed once; the folder it names is checked
    // and used from here on.
    const QString real = QFileInfo(folder_).canonicalFilePath();
    if (!real.isEmpty())
        folder_ = real;
    QString why;
    if (!IsPrivateFolder(folder_, ::geteuid(), &why)) {
        error_ = QStringLiteral("the runtime folder %1 is not private (%2)").arg(folder_, why);
        return role_ = Role::Failed;
    }
    lock_ = std::make_unique<QLockFile>(lockPath());
    // A lock whose owner process is gone counts as stale and is taken over at once.
    lock_->setStaleLockTime(0);
    if (lock_->tryLock(0)) {
        QLocalServer::removeServer(socketPath()); // a socket left behind by a crash
        server_ = std::make_unique<QLocalServer>();
        server_->setSocketOptions(QLocalServer::UserAccessOption);
        connect(server_.get(), &QLocalServer::newConnection, this,
                &SingleInstance::onNewConnection);
        if (!server_->listen(socketPath())) {
            error_ =
                QStringLiteral("cannot listen on %1: %2").arg(socketPath(), server_->errorString());
            server_.reset();
            lock_.reset();
            return role_ = Role::Failed;
        }
        return role_ = Role::First;
    }
    if (lock_->error() != QLockFile::LockFailedError) {
        error_ = QStringLiteral("cannot create the lock file %1").arg(lockPath());
        lock_.reset();
        return role_ = Role::Failed;
    }
    lock_.reset();
    // The first instance may still be starting: retry the hand-over for a while.
    QElapsedTimer clock;
    clock.start();
    while (!Send(1, QByteArray(), 500) && clock.elapsed() < handOverTimeoutMs)
        QThread::msleep(50);
    return role_ = Role::Second;
}

bool SingleInstance::Send(quint32 dwData, const QByteArray& data, int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(timeoutMs))
        return false;
    QByteArray message;
    QDataStream out(&message, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out << dwData << static_cast<quint32>(data.size());
    message += data;
    socket.write(message);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(timeoutMs);
    return true;
}

void SingleInstance::drop(QLocalSocket* socket) {
    pending_.remove(socket);
    socket->abort();
    socket->deleteLater();
}

void SingleInstance::onNewConnection() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        // A client that connects and never finishes must not hold memory for ever.
        if (pending_.size() >= kMaxPendingConnections) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        pending_.insert(socket);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QObject::destroyed, this, [this, socket] { pending_.remove(socket); });
        auto* deadline = new QTimer(socket);
        deadline->setSingleShot(true);
        connect(deadline, &QTimer::timeout, this, [this, socket] { drop(socket); });
        deadline->start(kPendingTimeoutMs);
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer, deadline] {
            if (!pending_.contains(socket)) // delivered or dropped already
                return;
            *buffer += socket->readAll();
            if (buffer->size() < kHeaderSize)
                return;
            QDataStream in(*buffer);
            in.setByteOrder(QDataStream::LittleEndian);
            quint32 dwData = 0, cbData = 0;
            in >> dwData >> cbData;
            if (cbData > kMaxData) { // not one of ours: drop the connection
                drop(socket);
                return;
            }
            if (buffer->size() < kHeaderSize + static_cast<qsizetype>(cbData))
                return;
            buffer->clear();
            deadline->stop();
            pending_.remove(socket);
            socket->disconnectFromServer();
            if (dwData == 1)
                emit handOverRequested();
        });
    }
}

} // namespace platform
