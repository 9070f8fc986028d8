#pragma once
// The listening end of the single-instance channel: a Unix stream socket at a path, whose
// connections come out as QLocalSockets.
//
// QLocalServer is not used because of what it does when an accept fails: out of descriptors
// (EMFILE, ENFILE) or memory, it closes itself and deletes its socket file, and the hand-over
// and the commands are dead for the rest of the run. This listener pauses instead and tries
// again kRetryMs later; meanwhile the connection waits in the kernel's backlog. It wakes only
// on connections (and on those retries while an accept keeps failing), never on a timer.

#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

#include <sys/types.h>

class QLocalSocket;
class QSocketNotifier;

namespace platform {

class ChannelListener : public QObject {
    Q_OBJECT
public:
    static constexpr int kRetryMs = 100;
    // Connections taken per wake-up; the rest are taken at the next turn of the event loop.
    static constexpr int kAcceptsPerWake = 16;

    explicit ChannelListener(QObject* parent = nullptr);
    // Stops listening and removes the socket file when it is still the one Listen() made.
    ~ChannelListener() override;
    ChannelListener(const ChannelListener&) = delete;
    ChannelListener& operator=(const ChannelListener&) = delete;

    // Listens at `path`, replacing what is there (the caller holds the instance lock, so it is
    // a socket left by a crash), with mode 0600. False with the reason in `error`.
    bool Listen(const QString& path, QString* error);
    bool IsListening() const { return fd_ >= 0; }

    // Accepts that failed (out of descriptors or memory) and were tried again later.
    int AcceptFailures() const { return acceptFailures_; }

signals:
    // A new connection; the receiver takes ownership of `socket`, which has no parent.
    void connectionAccepted(QLocalSocket* socket);

private:
    void acceptWaiting();
    void setAccepting(bool on);
    void close();

    int fd_ = -1;
    QString path_;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    std::unique_ptr<QSocketNotifier> notifier_;
    QTimer retry_;
    int acceptFailures_ = 0;
};

} // namespace platform
