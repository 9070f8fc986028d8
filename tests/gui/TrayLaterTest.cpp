// A StatusNotifier tray that appears after the program (the panel starting after it at login):
// the program's icon registers with it and the window goes into it as designed; started by the
// autostart entry with no tray yet, the window stays hidden while it waits for one and, when none
// comes, shows with a notice and no message box. The session bus is the test's own and carries
// only the stand-in watcher the test puts on it; the X server has no tray of its own.
#include "GuiTestSupport.h"
#include "ui/app/CplMain.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

using guitest::WaitFor;

const QString kWatcherName = QStringLiteral("org.kde.StatusNotifierWatcher");

// The part of a StatusNotifier watcher a tray icon talks to: it records the items that register.
// It answers from a thread of its own, since the program asks it with blocking calls.
class StandInWatcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ HostRegistered)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ Items)
    Q_PROPERTY(int ProtocolVersion READ Version)
public:
    bool HostRegistered() const { return true; }
    QStringList Items() const {
        const QMutexLocker lock(&mutex_);
        return items_;
    }
    int Version() const { return 0; }

public slots:
    void RegisterStatusNotifierItem(const QString& service, const QDBusMessage& message) {
        // An item names its bus name or its object path; either way its sender is the program.
        const QMutexLocker lock(&mutex_);
        items_ << (service.startsWith(QLatin1Char('/')) ? message.service() : service);
    }
    void RegisterStatusNotifierHost(const QString&) {}

private:
    mutable QMutex mutex_;
    QStringList items_;
};

// The watcher on the test's bus, from its own connection and thread, for as long as it lives.
class WatcherOnTheBus {
public:
    WatcherOnTheBus()
        : connection_(QDBusConnection::connectToBus(
              QString::fromLocal8Bit(qgetenv("DBUS_SESSION_BUS_ADDRESS")),
              QStringLiteral("stand-in-watcher"))) {
        watcher.moveToThread(&thread_);
        thread_.start();
        ok_ = connection_.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher,
                                         QDBusConnection::ExportAllSlots |
                                             QDBusConnection::ExportAllProperties) &&
              connection_.registerService(kWatcherName);
    }
    ~WatcherOnTheBus() {
        connection_.unregisterService(kWatcherName);
        connection_.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
        QDBusConnection::disconnectFromBus(QStringLiteral("stand-in-watcher"));
        thread_.quit();
        thread_.wait();
    }
    bool ok() const { return ok_; }
    StandInWatcher watcher;

private:
    QThread thread_;
    QDBusConnection connection_;
    bool ok_ = false;
};

// Counts the times a widget was shown.
class ShowCounter : public QObject {
public:
    explicit ShowCounter(QWidget& widget) { widget.installEventFilter(this); }
    int shows = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            ++shows;
        }
        return false;
    }
};

bool NoTrayBoxOpen() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMessageBox*>(w) && w->isVisible()) {
            return true;
        }
    }
    for (QWidget* w : QApplication::allWidgets()) {
        if (w->objectName() == QLatin1String("NoTrayMessage") && w->isVisible()) {
            return true;
        }
    }
    return false;
}

class TrayLater : public ::testing::Test {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) {
            GTEST_SKIP() << "needs an X server";
        }
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "the test's own bus";
        ASSERT_FALSE(
            QDBusConnection::sessionBus().interface()->isServiceRegistered(kWatcherName).value());
    }
    guitest::RunningApp Start(bool atLogin, std::chrono::milliseconds wait) {
        TStartOptions options;
        options.SessionBus = false; // the program's own interface is not what this is about
        options.OrientationView = false;
        options.TrayWait = wait;
        if (atLogin) {
            options.Arguments = {QStringLiteral("-TRAY")};
        }
        return guitest::StartApp(options);
    }
};

TEST_F(TrayLater, AtLoginTheWindowWaitsUnseenForATrayThatComesAndGoesIntoIt) {
    guitest::RunningApp running = Start(true, std::chrono::minutes(10));
    TfmnoxQuivraCplMain& main = *running.app->MainWindow();
    ShowCounter counter(main);
    EXPECT_TRUE(main.isHidden()) << "waiting for the tray";
    EXPECT_EQ(main.JvTrayIcon1, nullptr) << "no icon before there is a tray";
    EXPECT_FALSE(NoTrayBoxOpen());

    WatcherOnTheBus panel;
    ASSERT_TRUE(panel.ok());
    ASSERT_TRUE(WaitFor([&] { return !panel.watcher.Items().isEmpty(); }, 30000))
        << "the icon never registered with the watcher that appeared";
    // The item is the program's: its name belongs to this process.
    const QDBusConnection bus = QDBusConnection::sessionBus();
    EXPECT_EQ(bus.interface()->servicePid(panel.watcher.Items().front()).value(),
              static_cast<uint>(QCoreApplication::applicationPid()));
    ASSERT_NE(main.JvTrayIcon1, nullptr);
    EXPECT_TRUE(main.TrayAvailable());
    EXPECT_TRUE(main.isHidden());
    EXPECT_EQ(counter.shows, 0) << "the window showed at login although a tray came";
    EXPECT_FALSE(NoTrayBoxOpen());
    // The tray works as designed from now on: the window shows from it and hides into it.
    main.TraySettingsExecute();
    EXPECT_TRUE(main.isVisible());
    main.mnuShowHideClick();
    EXPECT_TRUE(main.isHidden());
}

TEST_F(TrayLater, AWindowKeptForWantOfATrayGoesIntoOneThatAppears) {
    guitest::RunningApp running = Start(false, std::chrono::minutes(10));
    TfmnoxQuivraCplMain& main = *running.app->MainWindow();
    ASSERT_TRUE(WaitFor([&] { return main.isVisible(); })) << "no tray: the window stays";
    EXPECT_TRUE(NoTrayBoxOpen()) << "started by hand, the user is told why";

    WatcherOnTheBus panel;
    ASSERT_TRUE(panel.ok());
    ASSERT_TRUE(WaitFor([&] { return !panel.watcher.Items().isEmpty(); }, 30000));
    ASSERT_TRUE(WaitFor([&] { return main.isHidden(); }, 30000)) << "the window stayed out";
    EXPECT_FALSE(NoTrayBoxOpen()) << "the message about the missing tray stayed";
}

TEST_F(TrayLater, AtLoginWithNoTrayComingTheWindowShowsWithANoticeAndNoBox) {
    // A wait that is over at once (what the test waits for is the window coming up): the window
    // shows, with a notice instead of a box, and the program's icon waits on.
    guitest::RunningApp running = Start(true, std::chrono::milliseconds(0));
    TfmnoxQuivraCplMain& main = *running.app->MainWindow();
    ASSERT_TRUE(WaitFor([&] { return main.isVisible(); }, 30000));
    EXPECT_FALSE(NoTrayBoxOpen()) << "a message box at login";
    EXPECT_FALSE(main.lbNotice->isHidden());
    EXPECT_TRUE(main.lbNotice->text().contains(QStringLiteral("трей"))) << "the notice says why";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// An X11 tray (trayer) started after the program: the program's icon docks in it and the window
// kept for want of a tray goes into it. (Run in a process of its own: the first icon a process
// makes fixes Qt's choice of tray for that process.)
TEST(TrayLaterX11, AnX11TrayThatAppearsLaterTakesTheIconAndTheWindow) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        GTEST_SKIP() << "needs an X server";
    }
    TStartOptions options;
    options.SessionBus = false;
    options.OrientationView = false;
    guitest::RunningApp running = guitest::StartApp(options);
    TfmnoxQuivraCplMain& main = *running.app->MainWindow();
    ASSERT_TRUE(WaitFor([&] { return main.isVisible(); })) << "no tray: the window stays";
    EXPECT_EQ(main.JvTrayIcon1, nullptr);

    QProcess trayer;
    trayer.start(QStringLiteral("trayer"),
                 {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                  QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("pixel"),
                  QStringLiteral("--width"), QStringLiteral("120"), QStringLiteral("--height"),
                  QStringLiteral("32")});
    ASSERT_TRUE(trayer.waitForStarted(5000));
    EXPECT_TRUE(WaitFor([&] { return main.JvTrayIcon1 && main.isHidden(); }, 30000))
        << "the window stayed out of the tray that appeared";
    EXPECT_TRUE(main.TrayAvailable());
    trayer.terminate();
    if (!trayer.waitForFinished(5000)) {
        trayer.kill();
        trayer.waitForFinished(5000);
    }
}

} // namespace

// The test's own session bus, set before anything in the process reaches a session bus.
int main(int argc, char** argv) {
    ::setenv("QUIVRA_NO_REAL_HID", "1", 1);
    QTemporaryDir runtime;
    QTemporaryDir config;
    ::setenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit().constData(), 1);
    ::setenv("XDG_CONFIG_HOME", config.path().toLocal8Bit().constData(), 1);
    QFile busConfig(config.filePath(QStringLiteral("bus.conf")));
    if (!busConfig.open(QIODevice::WriteOnly)) {
        return 1;
    }
    // No service folders: nothing on this bus but what the test puts there.
    busConfig.write(
        "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
        " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
        "<busconfig><type>session</type>"
        "<listen>unix:dir=" +
        runtime.path().toUtf8() +
        "</listen><auth>EXTERNAL</auth>"
        "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
        "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
    busConfig.close();
    QProcess daemon;
    daemon.start(QStringLiteral("dbus-daemon"),
                 {QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
                  QStringLiteral("--config-file=") + busConfig.fileName()});
    if (!daemon.waitForStarted(5000) || !daemon.waitForReadyRead(10000)) {
        std::fprintf(stderr, "dbus-daemon did not start\n");
        return 1;
    }
    const QByteArray address = daemon.readLine().trimmed();
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address.constData(), 1);
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    int status = 0;
    {
        QApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        status = RUN_ALL_TESTS();
    }
    daemon.terminate();
    if (!daemon.waitForFinished(5000)) {
        daemon.kill();
        daemon.waitForFinished(5000);
    }
    return status;
}

#include "TrayLaterTest.moc"
