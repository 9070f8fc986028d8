#pragma once
// Top-level windows of other programs as they appear: which program (executable) created each.
// The profiles page activates a profile when a window of its bound application appears.
//
// Everything runs on the thread that created the watcher; notifications arrive through the Qt
// event loop. Windows of this program itself are never reported. Backends: x11/ (window
// creation on the X server, the creating process found through the X-Resource extension),
// windows/null/ (no window system to watch, e.g. a native Wayland session);
// backends/PlatformServices picks one.

#include <QObject>
#include <QString>

#include <cstdint>
#include <vector>

namespace platform {

struct TopLevelWindow {
    uint64_t id = 0;        // the window system's identifier
    QString executablePath; // the creating process's executable; empty when it cannot be read
};

class WindowWatcher : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~WindowWatcher() override = default;

    // Switches the watching (the "hook") on or off. Off at creation.
    virtual void SetWatching(bool on) = 0;
    virtual bool Watching() const = 0;

    // The top-level windows that exist now, in the window system's order, with their
    // executables (windows whose process cannot be found have an empty path).
    virtual std::vector<TopLevelWindow> TopLevelWindows() = 0;

    // Short name of the backend ("x11", "none"); why nothing can be watched (empty when it can).
    virtual QString backendName() const = 0;
    virtual QString unavailableReason() const { return {}; }

signals:
    // While watching: a top-level window was created by the program `executablePath` (never
    // empty: windows whose program cannot be found, or that vanish first, are not reported).
    void windowCreated(uint64_t window, const QString& executablePath);
};

} // namespace platform
