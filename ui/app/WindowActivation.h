#pragma once
// Bringing the main window forward when another process asks for it (a second start,
// quivra-cc --command show, the bus's ShowWindowWith).
//
// Under Wayland a window cannot take the focus by itself: the desktop raises it only with an
// activation token (xdg-activation) that it gave to whoever asked, e.g. the launcher that started
// the asking process (XDG_ACTIVATION_TOKEN in its environment). The asking process passes its
// token on; the window hands it to the toolkit's activation request. Without one the desktop
// decides alone (GNOME then only says that the program is ready), so the answer says it was
// asked, not that the window is shown. Under X11 raising and activating the window is enough.

#include <QString>

class QWidget;

namespace activation {

enum class Outcome {
    Shown,             // raised and activated (X11 and the others)
    AskedWithToken,    // Wayland: the desktop was asked, with the caller's token
    AskedWithoutToken, // Wayland: the desktop was asked, without a token
};

// What bringing a window forward on the platform `platformName` (QGuiApplication's) with
// `token` (empty: none) amounts to.
Outcome Choose(const QString& platformName, const QString& token);

// The one line that answers the asking process.
QString AnswerText(Outcome outcome);

// The activation token of this process's own start (XDG_ACTIVATION_TOKEN), when it is fit to
// pass on; empty otherwise.
QString TokenFromEnvironment();

// Asks for `window` (shown already) to become the active window, handing `token` to the
// toolkit's activation request where `outcome` says the token counts. The toolkit's Wayland
// plugin takes the token from XDG_ACTIVATION_TOKEN when it asks the desktop, and consumes it;
// the variable is gone afterwards in any case, so the program's children never inherit it.
void Activate(QWidget& window, Outcome outcome, const QString& token);

} // namespace activation
