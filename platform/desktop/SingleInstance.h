#pragma once
// Only one instance of the program runs per user and executable name. A second start hands over
// to the first one (which then shows its window) and ends.
//
// The instance name is the executable's file name (with extension) followed by "MUTEX", so copies
// under different names do not see each other. Ownership is decided by a lock file, so two
// simultaneous starts cannot both win and a lock left by a crashed process does not block a
// start; the hand-over travels over a local socket that only this user can open. Both live in
// the user's runtime folder, chosen and checked as RuntimePlace.h tells; only when every place is
// refused does Claim fail, with each place's reason, and the program runs without the check.
//
// A connection must deliver its whole message within kPendingTimeoutMs; at most
// kMaxPendingConnections wait at a time, further ones are answered "busy" and closed. At most
// kMaxWaitingCommands delivered commands wait for their answer (behind a device exchange);
// further ones are answered "busy" at once. An accept that fails (no descriptors left) does not
// end the listening (ChannelListener).
//
// Messages (InstanceMessages.h): a second start sends the hand-over (dwData = 1), for which the
// first instance emits handOverRequested(). A command (dwData = 2, data = its name, for "show"
// with the sender's activation token) goes to the command handler, and its reply back to the
// sender; without a handler the command is refused. Every other message is ignored.

#include "platform/desktop/InstanceMessages.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

class QLocalSocket;
class QLockFile;

namespace platform {

class ChannelListener;

class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Role {
        First,  // this process owns the name and listens for hand-overs
        Second, // another instance runs; the hand-over was sent (or the first one vanished)
        Failed, // the runtime folder or socket could not be set up; see errorString()
    };

    // `instanceName` is usually InstanceNameFor(executable path). `runtimeFolder` empty:
    // DefaultRuntimeFolders() (tests pass their own). Missing folders are made with mode 0700.
    explicit SingleInstance(QString instanceName, QString runtimeFolder = {},
                            QObject* parent = nullptr);
    ~SingleInstance() override;

    // Executable file name + "MUTEX" ("quivra-cc" -> "quivra-ccMUTEX").
    static QString InstanceNameFor(const QString& executablePath);

    // The places tried in turn (runtime::DefaultFolders()).
    static QStringList DefaultRuntimeFolders();

    // The longest path a local socket can have (sockaddr_un's sun_path less its terminator).
    static constexpr int kMaxSocketPath = 107;

    // Decides the role once: takes the lock and listens (First), or sends the hand-over to the
    // running instance (Second). The first instance keeps the lock until it is destroyed.
    // Failed, with every place's reason in errorString(), when there is no private folder.
    // A second start whose first instance does not answer within `handOverTimeoutMs` still
    // reports Second (it must end; the first instance is alive and holds the lock).
    Role Claim(int handOverTimeoutMs = 3000);

    static constexpr int kMaxPendingConnections = 16;
    static constexpr int kPendingTimeoutMs = 2000;
    static constexpr int kMaxWaitingCommands = 16;
    // The answer beyond kMaxWaitingCommands.
    static inline const QString kBusyText =
        QStringLiteral("busy: too many commands are waiting; try again later");

    // Whether `folder` is ours and closed to everybody else (runtime::IsPrivateFolder()).
    static bool IsPrivateFolder(const QString& folder, uint uid, QString* why = nullptr);
    // Whether no user but `uid` and root can replace `folder` or any folder above it
    // (runtime::IsSafeParent()).
    static bool IsSafeParent(const QString& folder, uint uid, QString* why = nullptr);

    // The folder Claim() uses (or a sender looks in); empty before a claim or when none is usable.
    QString folder() const { return folder_; }
    // The process id of the running first instance (this process, when it is first); 0 when
    // none holds the lock. The id in a lock file counts only while that process holds the lock
    // (a file left by an instance that ended uncleanly may name a process id reused since).
    qint64 RunningInstancePid();

    // Connections accepted that have not delivered their message yet.
    int PendingConnections() const { return static_cast<int>(pending_.size()); }
    // Commands handed to the command handler that are neither answered nor dropped yet.
    int WaitingCommands() const { return *waiting_; }
    // Accepts that failed and were tried again (see ChannelListener).
    int AcceptFailures() const;

    Role role() const { return role_; }
    QString errorString() const { return error_; }

    // Sends one raw message to the running instance; false when none answers. Claim() uses it
    // with dwData = 1.
    bool Send(quint32 dwData, const QByteArray& data, int timeoutMs = 3000);

    // ---- Commands -------------------------------------------------------------------------------
    // The first instance's side: carries out a command and answers through `respond` once,
    // at once or later (a command may wait for a device exchange under way). A connection whose
    // answer never comes is closed by its sender. Null handler: every command is refused.
    //
    // The answer to one command. Copies share it: the first call sends the reply, later ones
    // do nothing, as does a call after the sender went away. The command counts as waiting
    // (kMaxWaitingCommands) until it is answered or the last copy is dropped unanswered.
    class Respond {
    public:
        Respond() = default; // answers nobody
        void operator()(const instance::Reply& reply) const;
        // The sender closed its connection before the answer: nobody waits for the command,
        // which is then better not carried out at all.
        bool SenderGone() const;

    private:
        friend class SingleInstance;
        struct State;
        std::shared_ptr<State> state_;
    };
    // The request holds the command and, for "show", the activation token its sender passed.
    using CommandHandler =
        std::function<void(const instance::CommandRequest& request, Respond respond)>;
    void SetCommandHandler(CommandHandler handler) { handler_ = std::move(handler); }
    // What the first instance answers kAskKind with (instance::kKindSimulated or kKindDevices);
    // empty (the default): it refuses the question.
    void SetDeviceKind(const QString& kind) { kind_ = kind; }

    struct CommandResult {
        enum class Outcome {
            Replied,    // `reply` holds the running instance's answer
            NoInstance, // nobody listens (or no private folder); `error` says so
            NoReply,    // connected, but no whole, valid reply came in time; `error` says so
        };
        Outcome outcome = Outcome::NoInstance;
        instance::Reply reply;
        QString error;
    };
    static constexpr int kCommandTimeoutMs = 10000;
    // The sending side: sends the command `data` (a command name, or instance::CommandData; sent
    // as it is; the instance refuses unknown names) to the running instance and waits for its
    // reply, running a local event loop, so a first instance in this same process can answer.
    // Never claims the name or the lock.
    CommandResult SendCommand(const QByteArray& data, int timeoutMs = kCommandTimeoutMs);
    // The same for any message that is answered (kCommand, kAskKind).
    CommandResult SendMessage(quint32 dwData, const QByteArray& data, int timeoutMs);
    // True when an instance listens under this name (a connection is accepted). Claims nothing.
    bool InstanceRunning(int timeoutMs = 1000);

signals:
    // A second start asked this (first) instance to show itself, passing the desktop's
    // activation token it was started with (empty: none).
    void handOverRequested(const QString& activationToken);

private:
    void onNewConnection(QLocalSocket* socket);
    void drop(QLocalSocket* socket);
    void deliver(QPointer<QLocalSocket> socket, const instance::Message& message);
    // The first usable place (runtime::ChooseFolder()) whose socket path fits; empty with every
    // place's reason in `error` otherwise. With `create`, missing folders are made with mode
    // 0700; without, a place that does not exist is passed over.
    QString resolveFolder(bool create, QString* error) const;
    QString socketPath(const QString& folder) const;
    QString lockPath(const QString& folder) const;

    QString name_;
    QStringList places_;
    QString folder_; // the place in use, once resolved
    Role role_ = Role::Failed;
    bool claimed_ = false;
    QString error_;
    std::unique_ptr<QLockFile> lock_;
    std::unique_ptr<ChannelListener> listener_;
    QSet<QLocalSocket*> pending_;
    CommandHandler handler_;
    QString kind_;
    // Commands handed to the handler and not answered or dropped yet; shared with their
    // answers, which may outlive this object.
    std::shared_ptr<int> waiting_ = std::make_shared<int>(0);
};

} // namespace platform
