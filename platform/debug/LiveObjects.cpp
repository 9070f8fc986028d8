#include "platform/debug/LiveObjects.h"

#include <QObject>

#include <atomic>
#include <bit>

// QtCore exports the hook table without a public header (qhooks_p.h). Its layout is fixed by
// the hook version in slot 0; slots 3 and 4 are the add and remove callbacks.
extern Q_DECL_IMPORT quintptr qtHookData[];

namespace platform::debug {

namespace {

constexpr int kHookDataVersion = 0;
constexpr int kAddQObject = 3;
constexpr int kRemoveQObject = 4;
using ObjectHook = void (*)(QObject*);

std::atomic<qint64> liveObjects{0};
std::atomic<bool> installed{false};
ObjectHook previousAdd = nullptr;
ObjectHook previousRemove = nullptr;

void OnAdd(QObject* object) {
    liveObjects.fetch_add(1, std::memory_order_relaxed);
    if (previousAdd)
        previousAdd(object);
}

void OnRemove(QObject* object) {
    liveObjects.fetch_sub(1, std::memory_order_relaxed);
    if (previousRemove)
        previousRemove(object);
}

} // namespace

void InstallLiveObjectCounter() {
    if (installed.exchange(true))
        return;
    // Version 1 or later has the add and remove slots.
    if (qtHookData[kHookDataVersion] < 1)
        qFatal("QtCore's object hooks are missing");
    // The table holds function addresses as integers.
    previousAdd = std::bit_cast<ObjectHook>(qtHookData[kAddQObject]);
    previousRemove = std::bit_cast<ObjectHook>(qtHookData[kRemoveQObject]);
    qtHookData[kAddQObject] = reinterpret_cast<quintptr>(&OnAdd);
    qtHookData[kRemoveQObject] = reinterpret_cast<quintptr>(&OnRemove);
}

bool LiveObjectCounterInstalled() {
    return installed.load();
}

qint64 LiveObjectCount() {
    return liveObjects.load(std::memory_order_relaxed);
}

} // namespace platform::debug
