#pragma once
// One connection to the X server for the X11 services of the program (the global hotkeys, the
// window watcher): the display is opened once, its events are read from the Qt event loop and
// handed to every subscriber, the events selected on the root window are the union of what the
// services ask for, and XErrorTrap catches the protocol errors that Xlib reports asynchronously
// (BadAccess for a key another client holds, BadWindow for a window that is already gone).
//
// Xlib stays out of this header: its macros (None, Bool, Status) clash with Qt's headers. The
// .cpp files that talk to the server include <X11/Xlib.h> themselves.
//
// Everything runs on the thread that opened the connection.

#include <QSocketNotifier>
#include <QString>

#include <array>
#include <functional>
#include <map>
#include <memory>

struct _XDisplay; // Xlib's Display
union _XEvent;    // Xlib's XEvent

namespace platform::x11 {

class XConnection {
public:
    using EventHandler = std::function<void(const _XEvent&)>;

    // Opens `displayName` (empty: the display $DISPLAY names). Returns null, with the reason in
    // `reason`, when no display is named or the server cannot be reached.
    static std::unique_ptr<XConnection> Open(const QString& displayName = {},
                                             QString* reason = nullptr);
    // Closes the display; subscribers get nothing more.
    ~XConnection();
    XConnection(const XConnection&) = delete;
    XConnection& operator=(const XConnection&) = delete;

    _XDisplay* display() const { return display_; }
    unsigned long rootWindow() const { return root_; }
    // The display's name as Xlib reports it (":0", "localhost:10.0").
    QString name() const;

    // Every event read from the server goes to every subscriber in the order they subscribed;
    // each one picks the event types it asked the server for. Returns the id for Unsubscribe.
    // A handler may run the event loop (an action waiting for a device): events that arrive
    // meanwhile wait until it returns, they are not delivered into it.
    int Subscribe(EventHandler handler);
    // Stops the handler `id`; an unknown id is ignored. Safe from inside a handler.
    void Unsubscribe(int id);

    // The events of the root window this connection selects are the union of every service's
    // request: each event bit stays selected until every Add of it is matched by a Remove.
    // Services select root events only through these (a plain XSelectInput on the root window
    // would replace the others' selection). The change is sent, not waited for.
    void AddRootEvents(long mask);
    // Each service removes what it added; bits nobody holds are left alone.
    void RemoveRootEvents(long mask);
    // The mask selected now.
    long RootEvents() const;

    // Sends every queued request and waits until the server has processed them (XSync). Events
    // read meanwhile sit in Xlib's queue, where the socket no longer shows them: they are handed
    // out from the event loop right after.
    void Sync();
    // Sync() when some request sent since the last answer is still unanswered.
    void SyncIfOutstanding();

private:
    explicit XConnection(_XDisplay* display);
    void Dispatch();
    void DispatchQueuedLater();
    void SelectRootEvents(long before);

    _XDisplay* display_;
    unsigned long root_;
    QSocketNotifier notifier_;
    std::map<int, EventHandler> handlers_;
    int nextHandlerId_ = 1;
    bool dispatching_ = false;
    std::array<int, 32> rootEventUsers_{}; // per event-mask bit: how many Adds hold it
    // Expires when the connection goes, so a dispatch whose handler ended it stops at once.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Catches the protocol errors of one connection while it exists. Xlib reports an error through
// one process-wide handler, some time after the request that caused it; the trap installs its
// own handler, and XSync makes the answers arrive while it is in place. Errors of other
// connections still reach the handler that was there before (Qt's, for its own connection).
// Traps nest (the innermost trap of a connection gets its errors) and must end in reverse order
// of creation, which scoped objects do by themselves.
class XErrorTrap {
public:
    // Waits for the answers to earlier requests first, so that their errors are not this trap's.
    explicit XErrorTrap(XConnection& connection);
    // Waits for the answers to the requests made under the trap, then puts the previous handler
    // back.
    ~XErrorTrap();
    XErrorTrap(const XErrorTrap&) = delete;
    XErrorTrap& operator=(const XErrorTrap&) = delete;

    // Waits until the server has answered every request made so far and returns the error code
    // of the first one that failed since the trap was set or since the last call (0, Success,
    // when none failed); the next call starts afresh.
    int Sync();

private:
    friend struct TrapChain; // the process-wide handler's view of the traps (XConnection.cpp)

    XConnection& connection_;
    XErrorTrap* outer_ = nullptr;
    int firstError_ = 0;
};

} // namespace platform::x11
