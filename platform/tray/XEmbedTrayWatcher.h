#pragma once
// Whether an XEmbed system tray is there, and when one takes over or goes away. An XEmbed tray
// (trayer, older panels) is the client that owns the selection _NET_SYSTEM_TRAY_S<screen> of
// the X screen: it takes the selection when it starts and loses it when it ends (its window is
// destroyed, its connection closes) or hands it to another tray. The main window uses this to
// come back on screen when the tray that held its icon is gone.
//
// Everything runs on the thread that created the watcher; the signals arrive through the Qt
// event loop, after the event that told has been read. Backends: x11/ (the selection's owner
// changes, told by the server through the XFixes extension); backends/PlatformServices makes it
// where the program shows its tray icon on an X server.

#include <QObject>

namespace platform {

class XEmbedTrayWatcher : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~XEmbedTrayWatcher() override = default;

    // True while some client owns the tray selection, as far as the events read so far tell.
    virtual bool Present() const = 0;

signals:
    // A tray took the selection: none was there before, or another tray replaced the one that
    // was (the icon docks in the new one).
    void appeared();
    // The selection has no owner any more: the tray ended, or gave it up.
    void gone();
};

} // namespace platform
