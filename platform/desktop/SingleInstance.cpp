#include "platform/desktop/SingleInstance.h"

#include "platform/desktop/ChannelListener.h"
#include "platform/desktop/RuntimePlace.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QSysInfo>
#include <QThread>
#include <QTimer>

#include <utility>

#include <sys/stat.h>

namespace platform {

SingleInstance::SingleInstance(QString instanceName, QString runtimeFolder, QObject* parent)
    : QObject(parent), name_(std::move(instanceName)),
      places_(runtimeFolder.isEmpty() ? DefaultRuntimeFolders() : QStringList{runtimeFolder}) {}

namespace {

// Whether process `pid` holds a write lock on the file at `path`, as /proc/locks tells. Not a
// lock probe: a probe takes a free lock for a moment, and an instance starting just then would
// find it taken. Only the inode number is compared: on a stacked file system (overlay) stat()
// and /proc/locks may name different devices for the same file.
bool HoldsLock(qint64 pid, const QString& path) {
    struct stat st {};
    if (pid <= 0 || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return false;
    const QByteArray inode = QByteArray::number(static_cast<quint64>(st.st_ino));
    const QByteArray owner = QByteArray::number(pid);
    // "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF"; a waiter's line has "->" after the
    // number and holds nothing.
    for (const QByteArray& line : locks.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 6 && fields.at(1) != "->" && fields.at(3) == "WRITE" &&
            fields.at(4) == owner && fields.at(5).split(':').constLast() == inode)
            return true;
    }
    return false;
}

} // namespace

QStringList SingleInstance::DefaultRuntimeFolders() {
    return runtime::DefaultFolders();
}

int SingleInstance::AcceptFailures() const {
    return listener_ ? listener_->AcceptFailures() : 0;
}

bool SingleInstance::IsPrivateFolder(const QString& folder, uint uid, QString* why) {
    return runtime::IsPrivateFolder(folder, uid, why);
}

bool SingleInstance::IsSafeParent(const QString& folder, uint uid, QString* why) {
    return runtime::IsSafeParent(folder, uid, why);
}

SingleInstance::~SingleInstance() {
    listener_.reset();
    lock_.reset(); // unlocks and removes the lock file
}

QString SingleInstance::InstanceNameFor(const QString& executablePath) {
    return QFileInfo(executablePath).fileName() + QStringLiteral("MUTEX");
}

QString SingleInstance::socketPath(const QString& folder) const {
    // A long executable name gets a short socket name of its own; the lock keeps the full name.
    const QString path = folder + QLatin1Char('/') + name_;
    if (QFile::encodeName(path).size() <= kMaxSocketPath)
        return path;
    return folder + QStringLiteral("/q-") + runtime::ShortHash(name_);
}
QString SingleInstance::lockPath(const QString& folder) const {
    return folder + QLatin1Char('/') + name_ + QStringLiteral(".lock");
}

QString SingleInstance::resolveFolder(bool create, QString* error) const {
    if (!folder_.isEmpty())
        return folder_;
    // The socket's path must fit as well as the folder be private and safe.
    return runtime::ChooseFolder(
        places_, create,
        [this](const QString& folder) {
            if (const qsizetype length = QFile::encodeName(socketPath(folder)).size();
                length > kMaxSocketPath)
                return QStringLiteral("the socket's path would be %1 bytes long, more than %2")
                    .arg(length)
                    .arg(kMaxSocketPath);
            return QString();
        },
        error);
}

SingleInstance::Role SingleInstance::Claim(int handOverTimeoutMs) {
    if (claimed_)
        return role_;
    claimed_ = true;
    const QString folder = resolveFolder(true, &error_);
    if (folder.isEmpty())
        return role_ = Role::Failed;
    folder_ = folder;
    lock_ = std::make_unique<QLockFile>(lockPath(folder_));
    // A lock whose owner process is gone counts as stale and is taken over at once.
    lock_->setStaleLockTime(0);
    if (lock_->tryLock(0)) {
        listener_ = std::make_unique<ChannelListener>();
        connect(listener_.get(), &ChannelListener::connectionAccepted, this,
                &SingleInstance::onNewConnection);
        if (!listener_->Listen(socketPath(folder_), &error_)) {
            listener_.reset();
            lock_.reset();
            return role_ = Role::Failed;
        }
        return role_ = Role::First;
    }
    if (lock_->error() != QLockFile::LockFailedError) {
        error_ = QStringLiteral("cannot create the lock file %1").arg(lockPath(folder_));
        lock_.reset();
        return role_ = Role::Failed;
    }
    lock_.reset();
    // The first instance may still be starting: retry the hand-over for a while.
    QElapsedTimer clock;
    clock.start();
    // With the desktop's activation token of this start, so that the window may come forward.
    // The variable's bytes, read as the hand-over's data is: one not in UTF-8 is no token.
    const QByteArray token =
        instance::HandOverData(instance::HandOverToken(qgetenv("XDG_ACTIVATION_TOKEN")));
    while (!Send(instance::kHandOver, token, 500) && clock.elapsed() < handOverTimeoutMs)
        QThread::msleep(50);
    return role_ = Role::Second;
}

bool SingleInstance::Send(quint32 dwData, const QByteArray& data, int timeoutMs) {
    QString error;
    const QString folder = resolveFolder(false, &error);
    if (folder.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(socketPath(folder));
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
    socket.connectToServer(socketPath(folder));
    const bool running = socket.waitForConnected(timeoutMs);
    socket.abort();
    return running;
}

qint64 SingleInstance::RunningInstancePid() {
    if (role_ == Role::First)
        return QCoreApplication::applicationPid();
    QString error;
    const QString folder = resolveFolder(false, &error);
    if (folder.isEmpty())
        return 0;
    QLockFile lock(lockPath(folder));
    qint64 pid = 0;
    QString host;
    QString application;
    if (!lock.getLockInfo(&pid, &host, &application) || pid <= 0)
        return 0;
    // A lock written on another computer holds nothing here. The file outlives an instance that
    // ended uncleanly, and its process id may have gone to another process since: the id counts
    // only while that process still holds the lock.
    if (host != QSysInfo::machineHostName() || !HoldsLock(pid, lockPath(folder)))
        return 0;
    return pid;
}

SingleInstance::CommandResult SingleInstance::SendCommand(const QByteArray& data, int timeoutMs) {
    return SendMessage(instance::kCommand, data, timeoutMs);
}

SingleInstance::CommandResult SingleInstance::SendMessage(quint32 dwData, const QByteArray& data,
                                                          int timeoutMs) {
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
        socket.write(instance::EncodeMessage(dwData, data));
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
    socket.connectToServer(socketPath(folder));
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

void SingleInstance::onNewConnection(QLocalSocket* socket) {
    socket->setParent(this);
    // A client that connects and never finishes must not hold memory for ever: beyond the cap
    // the connection is answered "busy" (a sender of a command reads it; a hand-over does not
    // wait for an answer) and closed.
    if (pending_.size() >= kMaxPendingConnections) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        socket->write(instance::EncodeReply({instance::ReplyStatus::Refused, kBusyText}));
        socket->disconnectFromServer();
        return;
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
            socket->readAll();            // bytes after the message are dropped, not kept in memory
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
        // Not from inside the socket's own signal: a command may run a device exchange, whose
        // waits run the event loop, where the socket can be closed and deleted under it.
        QMetaObject::invokeMethod(
            this,
            [this, alive = QPointer<QLocalSocket>(socket), message] { deliver(alive, message); },
            Qt::QueuedConnection);
    });
}

struct SingleInstance::Respond::State {
    QPointer<QLocalSocket> socket;
    bool answered = false;
    // The count of waiting commands this one is part of; null when it is not counted.
    std::shared_ptr<int> waiting;

    void Release() {
        if (waiting)
            --*std::exchange(waiting, nullptr);
    }
    ~State() { Release(); }
};

void SingleInstance::Respond::operator()(const instance::Reply& reply) const {
    if (!state_ || state_->answered)
        return;
    state_->answered = true;
    state_->Release();
    QLocalSocket* socket = state_->socket;
    if (!socket || socket->state() != QLocalSocket::ConnectedState)
        return;
    socket->write(instance::EncodeReply(reply));
    socket->disconnectFromServer(); // after the reply is written
}

bool SingleInstance::Respond::SenderGone() const {
    return !state_ || !state_->socket || state_->socket->state() != QLocalSocket::ConnectedState;
}

void SingleInstance::deliver(QPointer<QLocalSocket> socket, const instance::Message& message) {
    if (message.dwData == instance::kHandOver) {
        if (socket)
            socket->disconnectFromServer();
        emit handOverRequested(instance::HandOverToken(message.data));
        return;
    }
    if (message.dwData == instance::kAskKind && socket &&
        socket->state() == QLocalSocket::ConnectedState) {
        socket->write(instance::EncodeReply(
            kind_.isEmpty() ? instance::Reply{instance::ReplyStatus::Refused,
                                              QStringLiteral("refused: the program is not ready")}
                            : instance::Reply{instance::ReplyStatus::Done, kind_}));
        socket->disconnectFromServer();
        return;
    }
    if (message.dwData != instance::kCommand || !socket ||
        socket->state() != QLocalSocket::ConnectedState) {
        // Not one of ours, or a command whose sender has gone already: nobody to answer.
        if (socket)
            socket->disconnectFromServer();
        return;
    }
    // The answer may come after the client went away and its socket was deleted.
    Respond respond;
    respond.state_ = std::make_shared<Respond::State>();
    respond.state_->socket = socket;
    const std::optional<instance::CommandRequest> request = instance::CommandFromData(message.data);
    if (!request)
        respond({instance::ReplyStatus::Refused, QStringLiteral("unknown command")});
    else if (!handler_)
        respond({instance::ReplyStatus::Refused,
                 QStringLiteral("refused: the program is not ready for commands")});
    else if (*waiting_ >= kMaxWaitingCommands)
        respond({instance::ReplyStatus::Refused, kBusyText});
    else {
        ++*waiting_;
        respond.state_->waiting = waiting_;
        handler_(*request, respond);
    }
}

} // namespace platform
