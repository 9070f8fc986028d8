// Whether the systemd scope a process runs in names the program for the desktop's portal: the
// scope a desktop gives a program it launches from its entry does, a terminal's or an autostart
// entry of another name does not.
#include "platform/dbus/PortalRegistry.h"

#include <gtest/gtest.h>

namespace {

TEST(PortalRegistryScope, OnlyAScopeNamedAfterTheEntryNamesTheProgram) {
    const QString id = QStringLiteral("org.example.quivra.ControlCenter");
    const std::pair<const char*, bool> cases[] = {
        {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/"
         "app-gnome-org.example.quivra.ControlCenter-4242.scope\n",
         true},
        {"0::/user.slice/user@1000.service/app.slice/"
         "app-org.example.quivra.ControlCenter@x1.scope\n",
         true},
        {"0::/user.slice/user@1000.service/app.slice/app-org.example.quivra.ControlCenter.scope\n",
         true},
        // The autostart entry's own name, a terminal's scope, another program, a look-alike.
        {"0::/user.slice/user@1000.service/app.slice/app-gnome-noxQuivraCPL-77.scope\n", false},
        {"0::/user.slice/user@1000.service/app.slice/app-org.gnome.Terminal.slice/"
         "vte-spawn-1.scope\n",
         false},
        {"0::/user.slice/user@1000.service/app.slice/app-gnome-org.example.Other-5.scope\n", false},
        {"0::/user.slice/user@1000.service/app.slice/"
         "app-gnome-org.example.quivra.ControlCenterX-5.scope\n",
         false},
        {"0::/user.slice/user@1000.service/app.slice/app-orgXexample.quivra.ControlCenter.scope\n",
         false},
        // Only the unified hierarchy's line counts; nothing at all names nothing.
        {"1:name=systemd:/app-gnome-org.example.quivra.ControlCenter-1.scope\n0::/init.scope\n",
         false},
        {"", false},
    };
    for (const auto& [cgroup, names] : cases) {
        SCOPED_TRACE(cgroup);
        EXPECT_EQ(platform::portal::ScopeNamesApp(QString::fromUtf8(cgroup), id), names);
    }
}

} // namespace
