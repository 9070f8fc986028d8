// Test entry for the session-bus tests: like the GUI tests' (offscreen, private runtime and
// configuration folders, no real HID device, no modal window left waiting), but on the private
// session bus that dbus-run-session gives the test; the designed Russian interface whatever the
// machine's locale.
#include "BusImpostor.h"
#include "GuiTestSupport.h"

#include <QApplication>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        std::fprintf(stderr, "these tests need a private session bus: run them under "
                             "dbus-run-session (ctest does)\n");
        return 1;
    }
    if (argc >= 2 && std::strcmp(argv[1], bustest::kImpostorOption) == 0)
        return bustest::RunImpostor(argc, argv); // a helper the tests start
    ::setenv("QUIVRA_NO_REAL_HID", "1", 1);
    QTemporaryDir runtime;
    QTemporaryDir config;
    ::setenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit().constData(), 1);
    ::setenv("XDG_CONFIG_HOME", config.path().toLocal8Bit().constData(), 1);
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    QApplication app(argc, argv);
    guitest::InstallModalGuard();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
