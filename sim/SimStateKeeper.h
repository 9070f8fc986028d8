#pragma once
// Keeps the simulated devices' state file current while a program runs: loads it at the start,
// rewrites it after every change (all the changes of one event-loop turn in one write, and only
// when the text differs from what the file got last), and once more when the simulator goes away.
// The file is the one quivractl's --sim-state reads and writes (SimState.h); writes are atomic.

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

namespace sim {

class SimHidController;

class SimStateKeeper : public QObject {
    Q_OBJECT
public:
    // Does nothing until Start(). The controller is not owned; the keeper writes for the last time
    // when it is destroyed and does nothing after that.
    SimStateKeeper(SimHidController& controller, QString path, QObject* parent = nullptr);
    // Writes a change that is still waiting.
    ~SimStateKeeper() override;

    // Loads an existing file into the simulator, or creates a missing one from the simulator's
    // state; from then on the keeper follows the changes. False with a message in `error` when
    // the file exists but cannot be read or is malformed: then the keeper never writes it, so
    // nothing of it is lost. Also false when a missing file cannot be created; the keeper still
    // follows the changes and tries again with the next one.
    bool Start(QString* error = nullptr);

    // True while changes are written to the file.
    bool Keeping() const { return keeping_; }
    const QString& path() const { return path_; }
    // Files written since the creation.
    int writeCount() const { return writes_; }

    // Writes now when the simulator's state differs from what the file got last. False with a
    // message in `error` when that write fails; true when there was nothing to write or it is
    // not keeping. (The writes after changes report their failures through writeFailed.)
    bool Flush(QString* error = nullptr);

signals:
    // A write after a change failed; told once until a write succeeds again (a file that cannot
    // be written stays so for many changes). Without a receiver the message goes to qWarning.
    void writeFailed(const QString& message);

private:
    void Changed();
    bool Write(QString* error);
    void WriteAndReport();

    QPointer<SimHidController> sim_;
    QString path_;
    QTimer pending_;       // 0 ms: the write after this event-loop turn's changes
    QByteArray written_;   // the text the file got last (or was loaded with)
    bool failing_ = false; // the last write after a change failed and was told
    bool keeping_ = false;
    int writes_ = 0;
};

} // namespace sim
