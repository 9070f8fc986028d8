#pragma once
// Whether a system tray can take the program's icon, and when one appears or goes away.
//
// Two kinds of tray exist on Linux desktops: a StatusNotifier host, reached on the session bus
// through the name org.kde.StatusNotifierWatcher (KDE, waybar and most Wayland panels), and an
// XEmbed tray on X11, the owner of the selection _NET_SYSTEM_TRAY_S<screen> (trayer, older
// panels). At login the program often starts before the panel. Qt chooses how a tray icon is
// shown once, when the first icon is made, and never looks again: an icon made before any host
// exists stays unseen on Wayland and never moves to the bus on X11. So the window makes its
// icon only once a host is there (when the toolkit decides once), and this watcher tells it
// when one appears: the watcher name's owner changing on the bus, or an X11 tray taking its
// selection (told by platform::XEmbedTrayWatcher). A StatusNotifier tray counts once its host
// has registered with the watcher, which is what Qt looks for: a panel takes the watcher's name
// a moment before its host registers, and an icon made in between would never show. It tells
// too when the tray goes away, so that a hidden window can come back. Once the icon is made,
// only its own kind of tray counts: Qt keeps the icon where it put it, so a tray of the other kind
// that stays (KDE's XEmbed proxy, when the panel's host has crashed) holds nothing of it.
//
// The watcher is asked without waiting for it (a watcher that never answers must not hold the
// window): what it said last is kept, and the answers come as signals.

#include <QDBusConnection>
#include <QObject>

#include <memory>

class QDBusServiceWatcher;

namespace platform {
class XEmbedTrayWatcher;
}

class TrayHostWatcher : public QObject {
    Q_OBJECT
public:
    // Watches `bus` (the session bus) and, through `xembed` (where the program's icon would be
    // shown on an X server; null elsewhere), the X screen's tray selection. Asks the bus at once.
    explicit TrayHostWatcher(const QDBusConnection& bus,
                             std::unique_ptr<platform::XEmbedTrayWatcher> xembed = nullptr,
                             QObject* parent = nullptr);
    ~TrayHostWatcher() override;

    // True when a tray of either kind is there now, as far as the last answers tell.
    bool Present() const;
    // True once the first question to the bus has its answer (or failed, or there is no bus):
    // until then Present() may not know of a StatusNotifier tray that is there.
    bool Known() const { return known_; }
    // True when the StatusNotifier watcher's name had an owner at the last answer, whether or
    // not a host has registered with it yet.
    bool WatcherPresent() const { return watcherPresent_; }
    // True when an XEmbed tray owns the tray selection of the program's X screen, as far as the
    // X events read so far tell.
    bool XEmbedPresent() const;
    // True where Qt decides how to show tray icons once, at the first icon (the X11 and the
    // Wayland platforms); elsewhere (offscreen, ...) an icon may be made at any time.
    static bool ToolkitDecidesOnce();
    // The program's tray icon has just been made. Qt shows it through the StatusNotifier host
    // when one has registered, otherwise in the XEmbed tray, and never moves it: from now on
    // appeared() and disappeared() tell of that kind of tray only.
    void IconMade();
    // How long the watcher may take to answer before it counts as not there.
    static constexpr int kWatcherAnswerMs = 5000;

signals:
    // A tray host appeared (reported after the event that told it has been handled): of the
    // icon's kind once the icon is made, of either kind before.
    void appeared();
    // The icon's tray went away; before the icon is made, the last tray of either kind.
    void disappeared();
    // The first answer is in (Known() is true from now on).
    void settled();

private slots:
    // The watcher's StatusNotifierHostRegistered and StatusNotifierHostUnregistered signals.
    void HostChanged();

private:
    // Asks the watcher whether a host has registered; the answer updates the state.
    void AskWatcher();
    void Answered(quint64 question, bool watcherOwned, bool hostRegistered);
    // An XEmbed tray took the selection.
    void XEmbedAppeared();
    // The XEmbed tray went away.
    void XEmbedGone();

    // Where the program's icon is shown; Either until it is made.
    enum class IconKind { Either, StatusNotifier, XEmbed };
    IconKind iconKind_ = IconKind::Either;
    bool iconBeforeAnswer_ = false; // made before the bus's first answer: that answer decides

    QDBusConnection bus_;
    QDBusServiceWatcher* watcher_ = nullptr;
    bool known_ = false;
    bool watcherPresent_ = false;
    bool hostRegistered_ = false;
    // Answers to older questions are dropped: only the newest one tells the present state.
    quint64 questions_ = 0;
    std::unique_ptr<platform::XEmbedTrayWatcher> xembed_;
};
