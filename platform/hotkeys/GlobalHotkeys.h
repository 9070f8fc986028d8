#pragma once
// System-wide keyboard shortcuts ("application hotkeys"): a key combination that fires while any
// application has the focus, and that can be handed on to that application afterwards.
//
// A shortcut value is 16 bits, the encoding the profiles keep: low byte = Windows virtual-key
// code, 0x2000 = Shift, 0x4000 = Ctrl, 0x8000 = Alt (Ctrl+A = 0x4041, F12 = 123).
//
// Everything runs on the thread that created the service; notifications arrive through the Qt
// event loop. Backends: x11/ (key grabs on the X server), dbus/ (the desktop portal's global
// shortcuts, with X11 or none behind it), hotkeys/null/ (nothing to grab from);
// backends/PlatformServices picks one.

#include <QObject>
#include <QString>

#include <cstdint>

namespace platform {

class GlobalHotkeys : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~GlobalHotkeys() override = default;

    // Registers `shortcut` under `id` (an id already registered is released first). Returns
    // false, with the reason in lastError(), when the key has no mapping on this system, the
    // service has no display, or another client already holds the combination.
    virtual bool Register(int id, uint16_t shortcut) = 0;
    // Releases `id`; an unknown id is ignored.
    virtual void Unregister(int id) = 0;
    virtual bool IsRegistered(int id) const = 0;

    // Only while a receiver of activated(id) runs: hands the key press that fired `id` on to the
    // window that has the keyboard focus, as if no hotkey had taken it. When the receivers return
    // without calling it, the press is dropped. Returns false outside that window of time.
    virtual bool PassOn(int id) = 0;

    // The virtual-key code of the key a window's key event names by `nativeScanCode` (the X
    // keycode), whatever layout is active: the key's symbol in the first group of the keymap
    // that gives one with a virtual-key code (a Latin layout beside a Russian one), else the
    // key's place on a US keyboard when the server numbers keys by the kernel's input codes.
    // For keys whose symbol in the active layout has no virtual-key code (Ф, ж). 0 when the
    // key has none, or the backend knows no keymap.
    virtual uint8_t PhysicalVirtualKey(uint32_t nativeScanCode) const {
        (void)nativeScanCode;
        return 0;
    }

    // Whether the desktop itself delivers the keys (its portal), so that they reach every window
    // of the session; false for X11 grabs, which reach X11 windows only.
    virtual bool DesktopDelivers() const { return false; }
    // True while the service still finds out which way the keys go; routeDecided() follows.
    virtual bool RouteDeciding() const { return false; }
    // The trigger the desktop assigned to `id` as it names it (the user may have chosen another
    // key than the one registered); empty when the desktop assigns none or says nothing.
    virtual QString AssignedTrigger(int id) const {
        (void)id;
        return {};
    }
    // What `id` does, for the desktop's shortcut settings; services that show nothing ignore it.
    virtual void SetDescription(int id, const QString& text) {
        (void)id;
        (void)text;
    }

    // The program has registered the keys its profile starts with. A service that gives the
    // desktop all its keys in one go (some desktops take them only once) waits for this.
    virtual void StartingKeysRegistered() {}
    // Whether the desktop has confirmed at least one of the keys it delivers; false while it
    // delivers none yet (or does not deliver at all).
    virtual bool DesktopHoldsKeys() const { return DesktopDelivers(); }
    // True when the desktop's portal has no way to tell which program asks for its keys (so it
    // may refuse them): the program could not name itself to the portal and does not run under
    // its desktop entry's name.
    virtual bool DesktopCannotIdentify() const { return false; }

    // Short name of the backend ("x11", "portal", "none"), and why the last Register failed.
    virtual QString backendName() const = 0;
    QString lastError() const { return lastError_; }

signals:
    // The combination registered under `id` was pressed.
    void activated(int id);
    // The way the keys go is known, or changed (DesktopDelivers()).
    void routeDecided();
    // AssignedTrigger() may answer differently now.
    void triggersChanged();

protected:
    QString lastError_;
};

// One line for the log about the way `keys` takes keys: "X11 key grabs are in use", "the
// desktop portal's global shortcuts are in use", or why none can be registered.
inline QString HotkeyRoute(const GlobalHotkeys& keys) {
    if (keys.DesktopDelivers() && !keys.DesktopHoldsKeys())
        return QStringLiteral("the desktop portal takes the global shortcuts; none of the "
                              "program's keys is bound there yet");
    if (keys.DesktopDelivers())
        return QStringLiteral("the desktop portal's global shortcuts are in use");
    if (keys.backendName() == QLatin1String("x11"))
        return QStringLiteral("X11 key grabs are in use");
    return QStringLiteral("no key can be registered (%1)").arg(keys.lastError());
}

} // namespace platform
