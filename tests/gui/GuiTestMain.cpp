// Test entry for the GUI tests: a QApplication (offscreen unless the test says otherwise),
// private runtime and configuration folders, no real HID device ever opened, no modal window
// that waits for a person (InstallModalGuard), and the designed Russian interface whatever the
// machine's locale (a test that wants another language sets its own default locale and installs
// the catalogue).
#include "GuiTestSupport.h"

#include "platform/dbus/ProgramBus.h"

#include <QApplication>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    ::setenv("QUIVRA_NO_REAL_HID", "1", 1);
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS"); // the tray must be the X11 one the test controls
    QTemporaryDir runtime;
    QTemporaryDir config;
    ::setenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit().constData(), 1);
    ::setenv("XDG_CONFIG_HOME", config.path().toLocal8Bit().constData(), 1);
    // On xcb, Qt's accessibility bridge and theme ask for the session bus themselves; with no
    // bus the bus library would autolaunch a daemon for the display, which outlives the test.
    platform::bus::PreventBusAutolaunch();
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    QApplication app(argc, argv);
    guitest::InstallModalGuard();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
