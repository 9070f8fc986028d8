#include "X11XEmbedTrayWatcher.h"

#include "XConnection.h"

#include <QByteArray>
#include <QMetaObject>

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

namespace platform::x11 {

namespace {

class X11XEmbedTrayWatcher final : public XEmbedTrayWatcher {
public:
    X11XEmbedTrayWatcher(std::shared_ptr<XConnection> connection, int fixesEventBase,
                         QObject* parent)
        : XEmbedTrayWatcher(parent), x_(std::move(connection)), fixesEventBase_(fixesEventBase) {
        Display* display = x_->display();
        const QByteArray name = "_NET_SYSTEM_TRAY_S" + QByteArray::number(DefaultScreen(display));
        selection_ = XInternAtom(display, name.constData(), False);
        subscription_ = x_->Subscribe([this](const XEvent& event) { OnEvent(event); });
        // Changes are asked for before the owner is read: one made in between comes as an event
        // after the answer, and the last word is the server's newest.
        XFixesSelectSelectionInput(display, x_->rootWindow(), selection_, kOwnerChanges);
        owner_ = XGetSelectionOwner(display, selection_);
        x_->Sync(); // events read with the answer are handed out from the event loop
    }

    ~X11XEmbedTrayWatcher() override {
        x_->Unsubscribe(subscription_);
        XFixesSelectSelectionInput(x_->display(), x_->rootWindow(), selection_, 0);
        XFlush(x_->display());
    }

    bool Present() const override { return owner_ != None; }

private:
    static constexpr unsigned long kOwnerChanges = XFixesSetSelectionOwnerNotifyMask |
                                                   XFixesSelectionWindowDestroyNotifyMask |
                                                   XFixesSelectionClientCloseNotifyMask;

    void OnEvent(const XEvent& event) {
        if (event.type != fixesEventBase_ + XFixesSelectionNotify) {
            return;
        }
        const auto& notify = reinterpret_cast<const XFixesSelectionNotifyEvent&>(event);
        if (notify.selection != selection_) {
            return;
        }
        // A destroyed owner window or a closed owner client leaves the selection without owner.
        const Window owner = notify.subtype == XFixesSetSelectionOwnerNotify ? notify.owner : None;
        if (owner == owner_) {
            return;
        }
        owner_ = owner;
        // Queued: a receiver may do anything, even end this watcher, without holding up the
        // connection's other events. A tray that is gone only until the next one takes over
        // (both events read at once) is no loss of the tray.
        if (owner != None) {
            QMetaObject::invokeMethod(this, &XEmbedTrayWatcher::appeared, Qt::QueuedConnection);
        } else {
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (!Present()) {
                        emit gone();
                    }
                },
                Qt::QueuedConnection);
        }
    }

    std::shared_ptr<XConnection> x_;
    int fixesEventBase_;
    Atom selection_ = None;
    Window owner_ = None;
    int subscription_ = 0;
};

} // namespace

std::unique_ptr<XEmbedTrayWatcher>
CreateX11XEmbedTrayWatcher(std::shared_ptr<XConnection> connection, QString* reason,
                           QObject* parent) {
    int eventBase = 0;
    int errorBase = 0;
    int major = 2; // selection events came with version 1; ask for what this code knows
    int minor = 0;
    Display* display = connection->display();
    if (!XFixesQueryExtension(display, &eventBase, &errorBase) ||
        !XFixesQueryVersion(display, &major, &minor) || major < 1) {
        if (reason) {
            *reason = QStringLiteral("the X server %1 lacks the XFixes extension: a tray that "
                                     "goes away is not noticed")
                          .arg(connection->name());
        }
        return nullptr;
    }
    return std::make_unique<X11XEmbedTrayWatcher>(std::move(connection), eventBase, parent);
}

} // namespace platform::x11
