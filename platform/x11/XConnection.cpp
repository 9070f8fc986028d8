/*
 * Opens an X display, watches its socket from the Qt event loop, and passes each event to the
 * subscribed handlers. Root-window event selection is counted per mask bit, and XSelectInput is
 * sent only when the union of bits changes. Sync waits for the server, then schedules a dispatch
 * for any events XSync pulled into Xlib's queue. XErrorTrap objects form a stack behind one
 * process-wide Xlib error handler, and each trap syncs when it is made and when it ends, so errors
 * reach the trap whose requests caused them.
 */
#include "XConnection.h"

#include <QTimer>

#include <X11/Xlib.h>

#include <chrono>
#include <thread>
#include <vector>

namespace platform::x11 {

namespace {
constexpr int kOpenAttempts = 3;
constexpr int kOpenRetryMs = 50;
} // namespace

// An empty displayName falls back to $DISPLAY. A server that keeps refusing costs two waits of 50
// ms before null is returned.
std::unique_ptr<XConnection> XConnection::Open(const QString& displayName, QString* reason) {
    const QByteArray name = displayName.isEmpty() ? qgetenv("DISPLAY") : displayName.toLocal8Bit();
    if (name.isEmpty()) {
        if (reason) {
            *reason = QStringLiteral("no X display ($DISPLAY is not set)");
        }
        return nullptr;
    }
    // A busy server can refuse a connection for a moment (its queue of new clients is full while
    // many programs connect at once, as at the start of a session): try again briefly.
    Display* display = nullptr;
    for (int attempt = 0; attempt < kOpenAttempts && !display; ++attempt) {
        if (attempt > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(kOpenRetryMs));
        display = XOpenDisplay(name.constData());
    }
    if (!display) {
        if (reason) {
            *reason =
                QStringLiteral("cannot open the X display %1").arg(QString::fromLocal8Bit(name));
        }
        return nullptr;
    }
    return std::unique_ptr<XConnection>(new XConnection(display));
}

XConnection::XConnection(Display* display)
    : display_(display), root_(DefaultRootWindow(display)),
      notifier_(ConnectionNumber(display), QSocketNotifier::Read) {
    QObject::connect(&notifier_, &QSocketNotifier::activated, [this] { Dispatch(); });
}

XConnection::~XConnection() {
    // The notifier stops watching the descriptor before XCloseDisplay closes it.
    notifier_.setEnabled(false);
    XCloseDisplay(display_);
}

QString XConnection::name() const {
    return QString::fromLocal8Bit(DisplayString(display_));
}

int XConnection::Subscribe(EventHandler handler) {
    const int id = nextHandlerId_++;
    handlers_.emplace(id, std::move(handler));
    return id;
}

void XConnection::Unsubscribe(int id) {
    handlers_.erase(id);
}

void XConnection::AddRootEvents(long mask) {
    const long before = RootEvents();
    // Each bit counts its Adds. For example, two services adding the same bit and one removing it
    // leaves a count of 1, so the bit stays selected.
    for (std::size_t bit = 0; bit < rootEventUsers_.size(); ++bit) {
        if (mask & (1L << bit)) {
            ++rootEventUsers_[bit];
        }
    }
    SelectRootEvents(before);
}

void XConnection::RemoveRootEvents(long mask) {
    const long before = RootEvents();
    for (std::size_t bit = 0; bit < rootEventUsers_.size(); ++bit) {
        // The check above zero keeps an unmatched Remove from driving a count negative.
        if ((mask & (1L << bit)) && rootEventUsers_[bit] > 0) {
            --rootEventUsers_[bit];
        }
    }
    SelectRootEvents(before);
}

long XConnection::RootEvents() const {
    long mask = 0;
    for (std::size_t bit = 0; bit < rootEventUsers_.size(); ++bit) {
        if (rootEventUsers_[bit] > 0) {
            mask |= 1L << bit;
        }
    }
    return mask;
}

// `before` is the mask from before the counts changed; an unchanged union sends no request.
void XConnection::SelectRootEvents(long before) {
    const long now = RootEvents();
    if (now != before) {
        XSelectInput(display_, root_, now);
        XFlush(display_);
    }
}

void XConnection::Sync() {
    XSync(display_, False);
    DispatchQueuedLater();
}

void XConnection::SyncIfOutstanding() {
    // A request is unanswered when the last processed serial is not the last one sent. For
    // example, processed 41 with next 43 means request 42 is pending.
    if (LastKnownRequestProcessed(display_) != NextRequest(display_) - 1) {
        Sync();
    }
}

void XConnection::DispatchQueuedLater() {
    // The socket shows no data for events already read into Xlib's queue, so the notifier would
    // not fire for them. A zero timer owned by the notifier dispatches them instead.
    if (XEventsQueued(display_, QueuedAlready) > 0) {
        QTimer::singleShot(0, &notifier_, [this] { Dispatch(); });
    }
}

void XConnection::Dispatch() {
    // A handler that runs the event loop can trigger a queued dispatch; this guard stops that
    // nested dispatch.
    if (dispatching_) {
        return;
    }
    dispatching_ = true;
    // A handler may run the event loop while it waits for a device: the socket stays unwatched
    // meanwhile and whatever arrives is read by this loop once the handler returns.
    notifier_.setEnabled(false);
    // If a handler destroys the connection, alive_ is freed and this weak copy expires, so the
    // loop returns without touching members.
    const std::weak_ptr<bool> alive = alive_;
    std::vector<int> ids;
    while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        // The ids are copied for each event, so subscribing or unsubscribing inside a handler does
        // not disturb the iteration.
        ids.clear();
        for (const auto& entry : handlers_) {
            ids.push_back(entry.first);
        }
        for (int id : ids) {
            const auto it = handlers_.find(id);
            if (it == handlers_.end()) {
                continue; // unsubscribed by an earlier handler
            }
            // The copy keeps the handler's function alive while it runs, even if it unsubscribes
            // itself.
            const EventHandler handler = it->second; // it may unsubscribe itself
            handler(event);
            if (alive.expired()) {
                return; // the handler ended the connection's owner, and the connection with it
            }
        }
    }
    notifier_.setEnabled(true);
    dispatching_ = false;
}

// ---- Error trap ---------------------------------------------------------------------------------

// The traps in place, innermost first, and the handler that was there before the outermost one.
struct TrapChain {
    static XErrorTrap* innermost;
    static XErrorHandler previous;

    // Only the innermost trap on the failing display records the error, and it keeps only the
    // first code. Other displays' errors go to the earlier handler.
    static int OnError(Display* display, XErrorEvent* event) {
        for (XErrorTrap* trap = innermost; trap; trap = trap->outer_) {
            if (trap->connection_.display() == display) {
                if (trap->firstError_ == Success) {
                    trap->firstError_ = event->error_code;
                }
                return 0;
            }
        }
        return previous ? previous(display, event) : 0;
    }
};

XErrorTrap* TrapChain::innermost = nullptr;
XErrorHandler TrapChain::previous = nullptr;

// Syncing before the handler is installed sends errors of earlier requests to whatever handler was
// in place. Only the outermost trap installs the handler.
XErrorTrap::XErrorTrap(XConnection& connection) : connection_(connection) {
    connection_.SyncIfOutstanding();
    if (!TrapChain::innermost) {
        TrapChain::previous = XSetErrorHandler(&TrapChain::OnError);
    }
    outer_ = TrapChain::innermost;
    TrapChain::innermost = this;
}

XErrorTrap::~XErrorTrap() {
    connection_.SyncIfOutstanding();
    Q_ASSERT(TrapChain::innermost == this);
    TrapChain::innermost = outer_;
    if (!TrapChain::innermost) {
        XSetErrorHandler(TrapChain::previous);
        TrapChain::previous = nullptr;
    }
}

// The code is reset to Success so that the next call reports only new errors.
int XErrorTrap::Sync() {
    connection_.Sync();
    const int error = firstError_;
    firstError_ = Success;
    return error;
}

} // namespace platform::x11
