#include "X11WindowWatcher.h"

#include "WindowOrigin.h"
#include "XConnection.h"

#include <QTimer>

#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <unistd.h>

namespace platform::x11 {

namespace {

// A bound far above any desktop's number of managed windows (in 32-bit items).
constexpr long kMaxClientListLength = 1L << 16;

struct XFreeDeleter {
    void operator()(void* data) const {
        if (data) {
            XFree(data);
        }
    }
};

class X11WindowWatcher final : public WindowWatcher {
public:
    X11WindowWatcher(std::shared_ptr<XConnection> connection, QObject* parent)
        : WindowWatcher(parent), x_(std::move(connection)),
          unavailable_(ClientIdsUnavailableReason(*x_)) {
        if (!unavailable_.isEmpty()) {
            unavailable_ += QStringLiteral(": automatic profile activation is unavailable");
        }
    }

    ~X11WindowWatcher() override { SetWatching(false); }

    void SetWatching(bool on) override {
        if (on == watching_ || (on && !unavailable_.isEmpty())) {
            return;
        }
        watching_ = on;
        if (on) {
            subscription_ = x_->Subscribe([this](const XEvent& event) {
                if (event.type == CreateNotify) {
                    OnCreated(event.xcreatewindow);
                }
            });
            x_->AddRootEvents(SubstructureNotifyMask);
        } else {
            x_->Unsubscribe(subscription_);
            x_->RemoveRootEvents(SubstructureNotifyMask);
            ++round_; // notifications still queued belong to the round that ended
        }
    }

    bool Watching() const override { return watching_; }

    std::vector<TopLevelWindow> TopLevelWindows() override {
        // Under a reparenting window manager the root's children are the manager's frames,
        // owned by its process; its client list names the applications' own windows instead.
        std::optional<std::vector<Window>> candidates = ClientList();
        if (!candidates) {
            candidates = ClientsUnderRoot();
        }
        std::vector<TopLevelWindow> windows;
        windows.reserve(candidates->size());
        for (const Window window : *candidates) {
            const auto origin = QueryWindowOrigin(*x_, window);
            if (!origin || origin->overrideRedirect || origin->pid == getpid()) {
                continue;
            }
            windows.push_back({window, ProcessExecutable(origin->pid)});
        }
        return windows;
    }

    QString backendName() const override { return QStringLiteral("x11"); }
    QString unavailableReason() const override { return unavailable_; }

private:
    // The windows the window manager manages, as its root property _NET_CLIENT_LIST lists them
    // (in the order they were first mapped). Null when the root has no such list of windows:
    // no window manager runs (a bare Xvfb), or one that does not keep the list.
    std::optional<std::vector<Window>> ClientList() {
        Display* display = x_->display();
        const Atom property = XInternAtom(display, "_NET_CLIENT_LIST", True);
        if (property == None) {
            return std::nullopt; // no client on this server has ever named it
        }
        XErrorTrap trap(*x_);
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long bytesAfter = 0;
        unsigned char* data = nullptr;
        const int status =
            XGetWindowProperty(display, x_->rootWindow(), property, 0, kMaxClientListLength, False,
                               XA_WINDOW, &type, &format, &count, &bytesAfter, &data);
        const std::unique_ptr<unsigned char, XFreeDeleter> owned(data);
        if (status != Success || type != XA_WINDOW || format != 32) {
            return std::nullopt; // absent, or of another type than a window list
        }
        // Xlib hands 32-bit items out as longs.
        const auto* items = reinterpret_cast<const unsigned long*>(data);
        return std::vector<Window>(items, items + count);
    }

    // The root window's children, bottom to top as the server stacks them, each replaced by
    // the client window inside it when it is the frame of a window manager without a client
    // list (one that marks its clients with WM_STATE only). Without a window manager nothing
    // carries WM_STATE and the children are the clients' windows themselves.
    std::vector<Window> ClientsUnderRoot() {
        std::vector<Window> windows = Children(x_->rootWindow());
        const Atom wmState = XInternAtom(x_->display(), "WM_STATE", True);
        if (wmState != None) { // else no client has ever named it, let alone set it
            for (Window& window : windows) {
                window = ClientWindowOf(window, wmState);
            }
        }
        return windows;
    }

    // `top` when it carries WM_STATE, else the first window below it that does (nearest
    // first), else `top` itself.
    Window ClientWindowOf(Window top, Atom wmState) {
        if (HasProperty(top, wmState)) {
            return top;
        }
        std::deque<Window> pending;
        for (const Window child : Children(top)) {
            pending.push_back(child);
        }
        while (!pending.empty()) {
            const Window window = pending.front();
            pending.pop_front();
            if (HasProperty(window, wmState)) {
                return window;
            }
            for (const Window child : Children(window)) {
                pending.push_back(child);
            }
        }
        return top;
    }

    // Whether `window` exists and carries `property`.
    bool HasProperty(Window window, Atom property) {
        XErrorTrap trap(*x_);
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long bytesAfter = 0;
        unsigned char* data = nullptr;
        const int status =
            XGetWindowProperty(x_->display(), window, property, 0, 0, False, AnyPropertyType, &type,
                               &format, &count, &bytesAfter, &data);
        const std::unique_ptr<unsigned char, XFreeDeleter> owned(data);
        return status == Success && type != None;
    }

    // `window`'s children, bottom to top; empty when it has none or no longer exists.
    std::vector<Window> Children(Window window) {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        XErrorTrap trap(*x_);
        if (!XQueryTree(x_->display(), window, &root, &parent, &children, &count)) {
            return {};
        }
        const std::unique_ptr<Window, XFreeDeleter> owned(children);
        return std::vector<Window>(children, children + count);
    }

    // Reports a window when it is created, before it is mapped: a reparenting window manager
    // puts it into a frame only when it is mapped, so the window named here is still the
    // client's own, not the frame (whose CreateNotify names the manager's process).
    void OnCreated(const XCreateWindowEvent& created) {
        if (created.parent != x_->rootWindow() || created.override_redirect) {
            return;
        }
        // Now, while the window is new: later it (and its client) may be gone.
        const auto origin = QueryWindowOrigin(*x_, created.window);
        if (!origin || origin->pid == getpid()) {
            return;
        }
        const QString path = ProcessExecutable(origin->pid);
        if (path.isEmpty()) {
            return;
        }
        QTimer::singleShot(0, this, [this, window = created.window, path, inRound = round_] {
            if (watching_ && inRound == round_) {
                emit windowCreated(window, path);
            }
        });
    }

    std::shared_ptr<XConnection> x_;
    QString unavailable_;
    bool watching_ = false;
    int subscription_ = 0;
    unsigned round_ = 0; // counts the times the watching went off
};

} // namespace

std::unique_ptr<WindowWatcher> CreateX11WindowWatcher(std::shared_ptr<XConnection> connection,
                                                      QObject* parent) {
    return std::make_unique<X11WindowWatcher>(std::move(connection), parent);
}

} // namespace platform::x11
