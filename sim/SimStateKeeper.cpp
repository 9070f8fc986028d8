#include "sim/SimStateKeeper.h"

#include "sim/SimHid.h"
#include "sim/SimState.h"

#include <QDebug>
#include <QFileInfo>
#include <QMetaMethod>

namespace sim {

SimStateKeeper::SimStateKeeper(SimHidController& controller, QString path, QObject* parent)
    : QObject(parent), sim_(&controller), path_(std::move(path)) {
    pending_.setSingleShot(true);
    pending_.setInterval(0);
    connect(&pending_, &QTimer::timeout, this, [this] { WriteAndReport(); });
    connect(&controller, &SimHidController::modelChanged, this, &SimStateKeeper::Changed);
    // The last changes before the simulator goes (the core's shutdown) may get no event-loop
    // turn of their own any more: they are written here.
    connect(&controller, &SimHidController::aboutToBeDestroyed, this, [this] {
        WriteAndReport();
        keeping_ = false;
    });
}

SimStateKeeper::~SimStateKeeper() {
    if (pending_.isActive()) {
        WriteAndReport();
    }
}

bool SimStateKeeper::Start(QString* error) {
    keeping_ = false;
    if (!sim_) {
        return true;
    }
    const QFileInfo file(path_);
    if (!file.exists() && !file.isSymLink()) {
        keeping_ = true;
        return Write(error);
    }
    // Loading notifies a change; it is not followed while not keeping.
    if (!sim_->loadState(path_, error)) {
        return false;
    }
    written_ = sim_->stateText();
    keeping_ = true;
    return true;
}

bool SimStateKeeper::Flush(QString* error) {
    return Write(error);
}

void SimStateKeeper::Changed() {
    if (keeping_ && !pending_.isActive()) {
        pending_.start();
    }
}

bool SimStateKeeper::Write(QString* error) {
    pending_.stop();
    if (!keeping_ || !sim_) {
        return true;
    }
    QByteArray text = sim_->stateText();
    if (text == written_) {
        return true;
    }
    if (!writeModelState(path_, text, error)) {
        written_.clear(); // what the file holds is unknown now: the next change writes again
        return false;
    }
    written_ = std::move(text);
    ++writes_;
    return true;
}

void SimStateKeeper::WriteAndReport() {
    QString fault;
    if (Write(&fault)) {
        failing_ = false;
        return;
    }
    if (failing_) {
        return; // told already
    }
    failing_ = true;
    if (isSignalConnected(QMetaMethod::fromSignal(&SimStateKeeper::writeFailed))) {
        emit writeFailed(fault);
    } else {
        qWarning().noquote() << fault;
    }
}

} // namespace sim
