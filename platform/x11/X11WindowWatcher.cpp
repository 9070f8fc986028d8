#include "X11WindowWatcher.h"

#include "WindowOrigin.h"
#include "XConnection.h"

#include <QTimer>

#include <X11/Xlib.h>

#include <unistd.h>

namespace platform::x11 {

namespace {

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
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        {
            XErrorTrap trap(*x_);
            if (!XQueryTree(x_->display(), x_->rootWindow(), &root, &parent, &children, &count)) {
                return {};
            }
        }
        std::vector<TopLevelWindow> windows;
        windows.reserve(count);
        for (unsigned i = 0; i < count; ++i) { // bottom to top, as the server stacks them
            const auto origin = QueryWindowOrigin(*x_, children[i]);
            if (!origin || origin->overrideRedirect || origin->pid == getpid()) {
                continue;
            }
            windows.push_back({children[i], ProcessExecutable(origin->pid)});
        }
        if (children) {
            XFree(children);
        }
        return windows;
    }

    QString backendName() const override { return QStringLiteral("x11"); }
    QString unavailableReason() const override { return unavailable_; }

private:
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
