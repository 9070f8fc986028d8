/*
 * Tells a Wayland session apart from its environment variables alone, without connecting to any
 * display.
 */
#include "platform/desktop/SessionKind.h"

namespace platform {

bool IsWaylandSession(const QProcessEnvironment& environment) {
    if (environment.value(QStringLiteral("XDG_SESSION_TYPE"))
            .compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0)
        return true;
    return !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty();
}

} // namespace platform
