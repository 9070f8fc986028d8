/*
 * Turns the platform name and a token into an Outcome. AnswerText uses the Outcome for the reply
 * line, and Activate uses it for the raise: it puts the token in the environment only when the
 * token counts, and removes the variable afterwards.
 */
#include "ui/app/WindowActivation.h"

#include "platform/desktop/InstanceMessages.h"

#include <QWidget>

namespace activation {

namespace {
constexpr char kTokenVariable[] = "XDG_ACTIVATION_TOKEN";
}

Outcome Choose(const QString& platformName, const QString& token) {
    // Any platform without the wayland prefix, such as "xcb", is reported as shown.
    if (!platformName.startsWith(QLatin1String("wayland")))
        return Outcome::Shown;
    // A token that cleans down to empty counts as no token.
    return platform::instance::CleanActivationToken(token).isEmpty() ? Outcome::AskedWithoutToken
                                                                     : Outcome::AskedWithToken;
}

QString AnswerText(Outcome outcome) {
    switch (outcome) {
    case Outcome::Shown:
        break;
    case Outcome::AskedWithToken:
        return QStringLiteral("Asked the desktop to show the window, with the activation token.");
    case Outcome::AskedWithoutToken:
        return QStringLiteral("Asked the desktop to show the window; without an activation token "
                              "it may only announce it.");
    }
    return QStringLiteral("Window shown.");
}

QString TokenFromEnvironment() {
    // The variable's bytes as they are: one not in UTF-8 is no token.
    return platform::instance::HandOverToken(qgetenv(kTokenVariable));
}

void Activate(QWidget& window, Outcome outcome, const QString& token) {
    if (outcome == Outcome::AskedWithToken)
        qputenv(kTokenVariable, token.toUtf8());
    window.raise();
    window.activateWindow();
    // The variable is removed for every outcome, including an inherited one that Activate never
    // set.
    qunsetenv(kTokenVariable);
}

} // namespace activation
