/*
 * Ties one id in the global hotkey service to this object. The service's activations for that id
 * are re-emitted as HotKey, and a change of key or active state re-registers it. Apply always
 * unregisters first, then registers only while active with a non-zero key. A failed registration
 * is logged, with repeated identical refusals said once.
 */
#include "ui/app/ApplicationHotKey.h"

#include "platform/hotkeys/GlobalHotkeys.h"

#include <QDebug>

TJvApplicationHotKey::TJvApplicationHotKey(const QString& objectName,
                                           platform::GlobalHotkeys& service, int id,
                                           QObject* parent)
    : QObject(parent), service_(service), id_(id) {
    setObjectName(objectName);
    connect(&service_, &platform::GlobalHotkeys::activated, this, [this](int firedId) {
        // The service signals for every id, so only this object's id is passed on.
        if (firedId == id_) {
            emit HotKey();
        }
    });
    connect(&service_, &platform::GlobalHotkeys::triggersChanged, this,
            &TJvApplicationHotKey::TriggerChanged);
}

TJvApplicationHotKey::~TJvApplicationHotKey() {
    // Unregistering here keeps the id from staying registered after the object is gone.
    service_.Unregister(id_);
}

void TJvApplicationHotKey::SetHotKey(uint16_t key) {
    // An unchanged key skips Apply, which would otherwise unregister and register again.
    if (key == key_) {
        return;
    }
    key_ = key;
    Apply();
}

void TJvApplicationHotKey::SetActive(bool active) {
    if (active == active_) {
        return;
    }
    active_ = active;
    Apply();
}

bool TJvApplicationHotKey::Registered() const {
    return service_.IsRegistered(id_);
}

void TJvApplicationHotKey::SetDescription(const QString& text) {
    service_.SetDescription(id_, text);
}

QString TJvApplicationHotKey::AssignedTrigger() const {
    return service_.AssignedTrigger(id_);
}

bool TJvApplicationHotKey::PassKeyOn() {
    return service_.PassOn(id_);
}

void TJvApplicationHotKey::Apply() {
    // Unregistering first makes a new key replace the old one. An inactive object or key 0 leaves
    // nothing registered.
    service_.Unregister(id_);
    if (!active_ || key_ == 0) {
        return;
    }
    if (service_.Register(id_, key_)) {
        // Clearing the remembered refusal lets a later failure with the same text be logged again.
        refusal_.clear();
        return;
    }
    const QString line = QStringLiteral("%1: hotkey %2 not registered (%3): %4")
                             .arg(objectName())
                             .arg(key_)
                             .arg(service_.backendName(), service_.lastError());
    // The start applies a key more than once (key, then active state); the same refusal is
    // said once.
    if (line == refusal_) {
        return;
    }
    refusal_ = line;
    qInfo().noquote() << line;
    // Log is an optional callback; the line has already gone to qInfo either way.
    if (Log) {
        Log(line);
    }
}
