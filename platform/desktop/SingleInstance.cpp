#include "platform/desktop/SingleInstance.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

namespace platform {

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

QString SingleInstance::resolveFolder(bool create, QString* error) const {
    if (folder_.isEmpty()) {
        *error = QStringLiteral("no private runtime folder: neither XDG_RUNTIME_DIR nor "
                                "%1/runtime-<user> can be used")
                     .arg(QDir::tempPath());
        return {};
    }
    if (create && !QFileInfo::exists(folder_)) {
        QDir().mkpath(QFileInfo(folder_).absolutePath());
        if (::mkdir(QFile::encodeName(folder_).constData(), 0700) != 0 && errno != EEXIST) {
            *error = QStringLiteral("cannot create the runtime folder %1: %2")
                         .arg(folder_, QString::fromLocal8Bit(std::strerror(errno)));
            return {};
        }
    }
    // A symbolic link (e.g. $XDG_RUNTIME_DIR) is followed once; the folder it names is checked
    // and used from here on.
    QString folder = QFileInfo(folder_).canonicalFilePath();
    if (folder.isEmpty())
        folder = folder_;
    QString why;
    if (!IsPrivateFolder(folder, ::geteuid(), &why)) {
        *error = QStringLiteral("the runtime folder %1 is not private (%2)").arg(folder, why);
        return {};
    }
    return folder;
}

SingleInstance::Role SingleInstance::Claim(int handOverTimeoutMs) {
    if (claimed_)
        return role_;
    claimed_ = true;
    const QString folder = resolveFolder(true, &error_);
    if (folder.isEmpty())
        return role_ = Role::Failed;
    folder_ = folder;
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
    socket.write(instance::EncodeMessage(dwData, data));
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(timeoutMs);
    return true;
}

bool SingleInstance::InstanceRunning(int timeoutMs) {
    QString error;
    const QString folder = resolveFolder(false, &error);
    if (folder.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(folder + QLatin1Char('/') + name_);
    const bool running = socket.waitForConnected(timeoutMs);
    socket.abort();
    return running;
}

SingleInstance::CommandResult SingleInstance::SendCommand(const QByteArray& name, int timeoutMs) {
    using Outcome = CommandResult::Outcome;
    CommandResult result;
    QString error;
    const QString folder = resolveFolder(false, &error);
    if (folder.isEmpty()) {
        result.error = QStringLiteral("no running instance (%1)").arg(error);
        return result;
    }
    // A local loop rather than blocking waits: the instance may live in this very thread.
    QLocalSocket socket;
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QByteArray received;
    bool connected = false;
    bool replied = false;
    bool invalid = false;
    QObject::connect(&socket, &QLocalSocket::connected, &loop, [&] {
        connected = true;
        socket.write(instance::EncodeMessage(instance::kCommand, name));
    });
    QObject::connect(&socket, &QLocalSocket::readyRead, &loop, [&] {
        received += socket.readAll();
        switch (instance::DecodeReply(received, &result.reply)) {
        case instance::Parse::Incomplete:
            return;
        case instance::Parse::Complete:
            replied = true;
            break;
        case instance::Parse::Invalid:
            invalid = true;
            break;
        }
        loop.quit();
    });
    QObject::connect(&socket, &QLocalSocket::disconnected, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QLocalSocket::errorOccurred, &loop, &QEventLoop::quit);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    socket.connectToServer(folder + QLatin1Char('/') + name_);
    if (socket.state() != QLocalSocket::UnconnectedState) {
        deadline.start(timeoutMs);
        loop.exec();
    }
    socket.abort();
    if (replied) {
        result.outcome = Outcome::Replied;
    } else if (!connected) {
        result.outcome = Outcome::NoInstance;
        result.error = QStringLiteral("no running instance");
    } else {
        result.outcome = Outcome::NoReply;
        result.error =
            invalid ? QStringLiteral("the running instance gave a reply this program "
                                     "cannot read")
            : deadline.isActive()
                ? QStringLiteral("the running instance closed the connection "
                                 "without a reply")
                : QStringLiteral("no reply from the running instance within %1 ms").arg(timeoutMs);
    }
    return result;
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
            if (!pending_.contains(socket)) { // delivered or dropped already
                socket->readAll(); // bytes after the message are dropped, not kept in memory
                return;
            }
            *buffer += socket->readAll();
            instance::Message message;
            switch (instance::DecodeMessage(*buffer, &message)) {
            case instance::Parse::Incomplete:
                return;
            case instance::Parse::Invalid: // not one of ours: drop the connection
                drop(socket);
                return;
            case instance::Parse::Complete:
                break;
            }
            buffer->clear();
            deadline->stop();
            pending_.remove(socket);
            deliver(socket, message);
        });
    }
}

void SingleInstance::deliver(QLocalSocket* socket, const instance::Message& message) {
    if (message.dwData == instance::kHandOver) {
        socket->disconnectFromServer();
        emit handOverRequested();
        return;
    }
    if (message.dwData != instance::kCommand) {
        socket->disconnectFromServer();
        return;
    }
    // The answer may come after the client went away and its socket was deleted.
    const QPointer<QLocalSocket> alive(socket);
    auto answered = std::make_shared<bool>(false);
    const Respond respond = [alive, answered](const instance::Reply& reply) {
        if (*answered || !alive)
            return;
        *answered = true;
        alive->write(instance::EncodeReply(reply));
        alive->disconnectFromServer(); // after the reply is written
    };
    const std::optional<instance::Command> command = instance::CommandFromName(message.data);
    if (!command)
        respond({instance::ReplyStatus::Refused, QStringLiteral("unknown command")});
    else if (!handler_)
        respond({instance::ReplyStatus::Refused,
                 QStringLiteral("refused: the program is not ready for commands")});
    else
        handler_(*command, respond);
}

} // namespace platform
