// A StatusNotifier tray that appears after the program (the panel starting after it at login):
// the program's icon registers with it and the window goes into it as designed; started by the
// autostart entry with no tray yet, the window stays hidden while it waits for one and, when none
// comes, shows with a notice and no message box; on GNOME, which has no tray of its own, it does
// not wait. A tray that goes away brings the hidden window back; a watcher that is slow to answer
// holds nothing. The session bus is the test's own and carries only the stand-ins the test puts
// on it (a watcher; for "show", the program's interface); the X server has no tray of its own.
#include "GuiTestSupport.h"
#include "X11Support.h"
#include "platform/dbus/BusNames.h"
#include "platform/tray/XEmbedTrayWatcher.h"
#include "ui/app/BusCommand.h"
#include "ui/app/CplMain.h"
#include "ui/app/RemoteCommand.h"
#include "ui/app/TrayHost.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QThread>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <type_traits>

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

// A watcher that keeps the first question whether a host is registered unanswered until the
// program has answered a call of its own (Ping on the object PingTarget below, on the program's
// thread): only a program that asks without waiting ever gets that answer, and with it a tray.
// Later questions (the toolkit's own) are answered at once. Lives on a thread of its own.
class SlowWatcher : public QDBusVirtualObject {
public:
    explicit SlowWatcher(QDBusConnection connection) : connection_(std::move(connection)) {}

    // What the toolkit reads before it asks for a property.
    QString introspect(const QString&) const override {
        return QStringLiteral(
            "<interface name=\"org.kde.StatusNotifierWatcher\">"
            "<method name=\"RegisterStatusNotifierItem\"><arg type=\"s\" direction=\"in\"/>"
            "</method><method name=\"RegisterStatusNotifierHost\">"
            "<arg type=\"s\" direction=\"in\"/></method>"
            "<property name=\"IsStatusNotifierHostRegistered\" type=\"b\" access=\"read\"/>"
            "<property name=\"RegisteredStatusNotifierItems\" type=\"as\" access=\"read\"/>"
            "<property name=\"ProtocolVersion\" type=\"i\" access=\"read\"/></interface>");
    }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override {
        const QString member = message.member();
        if (member == QLatin1String("RegisterStatusNotifierItem")) {
            const QString service = message.arguments().value(0).toString();
            const QMutexLocker lock(&mutex_);
            items_ << (service.startsWith(QLatin1Char('/')) ? message.service() : service);
            connection_.send(message.createReply());
            return true;
        }
        if (member == QLatin1String("Introspect")) {
            connection_.send(message.createReply(QStringLiteral("<node>") + introspect(QString()) +
                                                 QStringLiteral("</node>")));
            return true;
        }
        if (member != QLatin1String("Get")) {
            connection_.send(message.createReply());
            return true;
        }
        const QString property = message.arguments().value(1).toString();
        const QVariant value =
            property == QLatin1String("IsStatusNotifierHostRegistered") ? QVariant(true)
            : property == QLatin1String("ProtocolVersion")              ? QVariant(0)
                                                                        : QVariant(QStringList());
        const QDBusMessage answer = message.createReply(QVariant::fromValue(QDBusVariant(value)));
        if (heldOne_.exchange(true)) {
            connection_.send(answer);
            return true;
        }
        // The first question: answered once the program has answered the ping.
        message.setDelayedReply(true);
        QDBusMessage ping =
            QDBusMessage::createMethodCall(message.service(), QStringLiteral("/test/ping"),
                                           QStringLiteral("test.Ping"), QStringLiteral("Ping"));
        auto* call = new QDBusPendingCallWatcher(connection_.asyncCall(ping, 120000));
        QObject::connect(call, &QDBusPendingCallWatcher::finished,
                         [this, answer](QDBusPendingCallWatcher* done) {
                             done->deleteLater();
                             if (!done->isError()) {
                                 connection_.send(answer);
                             }
                         });
        return true;
    }
    QStringList Items() const {
        const QMutexLocker lock(&mutex_);
        return items_;
    }

private:
    QDBusConnection connection_;
    std::atomic<bool> heldOne_{false};
    mutable QMutex mutex_;
    QStringList items_;
};

// What the slow watcher calls on the program's own connection: answered on the program's thread.
class PingTarget : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "test.Ping")
public slots:
    void Ping() {}
};

// An object served from its own connection and thread on the test's bus under `name`.
template <class Object> class OnTheBus {
public:
    OnTheBus(const QString& name, const QString& path)
        : name_(name), path_(path),
          connection_(QDBusConnection::connectToBus(
              QString::fromLocal8Bit(qgetenv("DBUS_SESSION_BUS_ADDRESS")), name + "-stand-in")),
          object(connection_) {
        object.moveToThread(&thread_);
        thread_.start();
        bool registered = false;
        if constexpr (std::is_base_of_v<QDBusVirtualObject, Object>) {
            registered = connection_.registerVirtualObject(path, &object);
        } else {
            registered = connection_.registerObject(path, &object,
                                                    QDBusConnection::ExportAllSlots |
                                                        QDBusConnection::ExportAllProperties);
        }
        ok_ = registered && connection_.registerService(name);
    }
    ~OnTheBus() {
        connection_.unregisterService(name_);
        connection_.unregisterObject(path_);
        QDBusConnection::disconnectFromBus(name_ + "-stand-in");
        thread_.quit();
        thread_.wait();
    }
    bool ok() const { return ok_; }

private:
    QString name_, path_;
    QThread thread_;
    QDBusConnection connection_;

public:
    Object object;

private:
    bool ok_ = false;
};

// The program's interface as far as "show" needs it: it records the platform data it is given.
class StandInProgram : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.example.quivra.ControlCenter")
    Q_PROPERTY(bool Simulated READ Simulated)
public:
    explicit StandInProgram(const QDBusConnection&) {}
    bool Simulated() const { return true; }
    QVariantMap Given() const {
        const QMutexLocker lock(&mutex_);
        return given_;
    }
    static QString Answer() { return QStringLiteral("the stand-in's answer"); }

public slots:
    QString ShowWindowWith(const QVariantMap& platform_data) {
        const QMutexLocker lock(&mutex_);
        given_ = platform_data;
        return Answer();
    }

private:
    mutable QMutex mutex_;
    QVariantMap given_;
};

// The desktop's notification service as far as a tray icon's balloon needs it: it records the
// texts it is asked to show.
class StandInNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    explicit StandInNotifications(const QDBusConnection&) {}
    QStringList Bodies() const {
        const QMutexLocker lock(&mutex_);
        return bodies_;
    }

public slots:
    uint Notify(const QString&, uint, const QString&, const QString&, const QString& body,
                const QStringList&, const QVariantMap&, int) {
        const QMutexLocker lock(&mutex_);
        bodies_ << body;
        return static_cast<uint>(bodies_.size());
    }
    QStringList GetCapabilities() { return {QStringLiteral("body")}; }

private:
    mutable QMutex mutex_;
    QStringList bodies_;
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

TEST_F(TrayLater, AWatcherSlowToAnswerHoldsNothingAndItsTrayIsTakenOnceItAnswers) {
    PingTarget target;
    ASSERT_TRUE(QDBusConnection::sessionBus().registerObject(QStringLiteral("/test/ping"), &target,
                                                             QDBusConnection::ExportAllSlots));
    {
        guitest::RunningApp running = Start(true, std::chrono::minutes(10));
        TfmnoxQuivraCplMain& main = *running.app->MainWindow();
        OnTheBus<SlowWatcher> panel(kWatcherName, QStringLiteral("/StatusNotifierWatcher"));
        ASSERT_TRUE(panel.ok());
        // The watcher answers only once the program has answered it: a program that waits for
        // the watcher's answer before it handles anything else never gets it.
        EXPECT_TRUE(WaitFor([&] { return !panel.object.Items().isEmpty(); }, 30000))
            << "the program held its thread while it waited for the watcher";
        EXPECT_TRUE(main.TrayAvailable());
        EXPECT_TRUE(main.isHidden());
    }
    QDBusConnection::sessionBus().unregisterObject(QStringLiteral("/test/ping"));
}

TEST_F(TrayLater, ATrayThatGoesAwayBringsTheHiddenWindowBackAndOneThatReturnsTakesItAgain) {
    auto panel = std::make_unique<WatcherOnTheBus>();
    ASSERT_TRUE(panel->ok());
    guitest::RunningApp running = Start(false, std::chrono::minutes(10));
    TfmnoxQuivraCplMain& main = *running.app->MainWindow();
    ASSERT_TRUE(
        WaitFor([&] { return !panel->watcher.Items().isEmpty() && main.isHidden(); }, 30000))
        << "the window did not go into the tray that was there";
    ASSERT_TRUE(main.TrayAvailable());

    panel.reset(); // the panel crashes, or the desktop's extension is switched off
    ASSERT_TRUE(WaitFor([&] { return main.isVisible(); }, 30000))
        << "the window stayed hidden with no tray to bring it back";
    EXPECT_FALSE(main.TrayAvailable()) << "the close box must end the program now";
    EXPECT_TRUE(main.lbNotice->isVisibleTo(&main));
    EXPECT_TRUE(main.lbNotice->text().contains(QStringLiteral("пропал")))
        << main.lbNotice->text().toStdString();
    EXPECT_FALSE(NoTrayBoxOpen());

    panel = std::make_unique<WatcherOnTheBus>(); // the extension cycles on screen lock
    ASSERT_TRUE(panel->ok());
    EXPECT_TRUE(
        WaitFor([&] { return !panel->watcher.Items().isEmpty() && main.isHidden(); }, 30000))
        << "the tray that returned did not take the icon and the window";
    EXPECT_TRUE(main.TrayAvailable());
    EXPECT_TRUE(main.lbNotice->text().isEmpty()) << main.lbNotice->text().toStdString();
}

// An XEmbed tray that the test starts and ends by hand.
class StandInXEmbedTray : public platform::XEmbedTrayWatcher {
public:
    explicit StandInXEmbedTray(bool present) : present_(present) {}
    bool Present() const override { return present_; }
    void Appear() {
        present_ = true;
        emit appeared();
    }
    void Go() {
        present_ = false;
        emit gone();
    }

private:
    bool present_;
};

// Qt keeps the icon in the kind of tray it was made for: a StatusNotifier host when one has
// registered, otherwise the XEmbed tray. Once the icon is made, a tray of the other kind coming
// or staying tells nothing about the icon (KDE's XEmbed proxy stays when the panel's host
// crashes); before, any tray counts.
TEST(TrayKind, OnceTheIconIsMadeOnlyItsOwnKindOfTrayCounts) {
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "the test's own bus";
    enum class Change { HostGoes, XEmbedGoes, XEmbedAppears };
    const struct {
        const char* name;
        bool hostAtIcon;   // a StatusNotifier host is there when the icon is made
        bool xembedAtIcon; // an XEmbed tray is there then
        bool iconMade;
        bool hostLater; // a host registers after the icon is made
        Change change;
        int appeared; // signals from after the icon (or the start) on
        int disappeared;
    } cases[] = {
        {"the icon's host goes, an XEmbed tray stays", true, true, true, false, Change::HostGoes, 0,
         1},
        {"an XEmbed tray goes, the icon's host stays", true, true, true, false, Change::XEmbedGoes,
         0, 0},
        {"an XEmbed tray appears beside the icon's host", true, false, true, false,
         Change::XEmbedAppears, 0, 0},
        {"the icon's XEmbed tray goes, a host that came later stays", false, true, true, true,
         Change::XEmbedGoes, 0, 1},
        {"no icon yet: a host goes, an XEmbed tray stays", true, true, false, false,
         Change::HostGoes, 0, 0},
        {"no icon yet: the XEmbed tray goes, no host is there", false, true, false, false,
         Change::XEmbedGoes, 0, 1},
        {"no icon yet: an XEmbed tray appears", true, false, false, false, Change::XEmbedAppears, 1,
         0},
    };
    // An icon made before the bus's first answer (Qt asks the bus itself as it makes it) is
    // taken to be where that answer says.
    const bool iconBeforeAnswer[] = {false, true};
    for (const auto& c : cases)
        for (const bool early : iconBeforeAnswer) {
            if (early && !c.iconMade) {
                continue;
            }
            SCOPED_TRACE(std::string(c.name) + (early ? ", icon before the answer" : ""));
            std::unique_ptr<WatcherOnTheBus> panel;
            if (c.hostAtIcon) {
                panel = std::make_unique<WatcherOnTheBus>();
                ASSERT_TRUE(panel->ok());
            }
            auto owned = std::make_unique<StandInXEmbedTray>(c.xembedAtIcon);
            StandInXEmbedTray& xembed = *owned;
            TrayHostWatcher host(QDBusConnection::sessionBus(), std::move(owned));
            if (c.iconMade && early) {
                ASSERT_FALSE(host.Known());
                host.IconMade();
            }
            ASSERT_TRUE(WaitFor([&] { return host.Known(); }, 10000));
            ASSERT_EQ(host.WatcherPresent(), c.hostAtIcon);
            if (c.iconMade && !early) {
                host.IconMade();
            }
            QSignalSpy appeared(&host, &TrayHostWatcher::appeared);
            QSignalSpy disappeared(&host, &TrayHostWatcher::disappeared);
            if (c.hostLater) {
                panel = std::make_unique<WatcherOnTheBus>();
                ASSERT_TRUE(panel->ok());
                ASSERT_TRUE(WaitFor([&] { return host.WatcherPresent(); }, 10000));
            }
            switch (c.change) {
            case Change::HostGoes:
                panel.reset();
                ASSERT_TRUE(WaitFor([&] { return !host.WatcherPresent(); }, 10000));
                break;
            case Change::XEmbedGoes:
                xembed.Go();
                break;
            case Change::XEmbedAppears:
                xembed.Appear();
                break;
            }
            EXPECT_EQ(appeared.count(), c.appeared);
            EXPECT_EQ(disappeared.count(), c.disappeared);
            panel.reset();
            ASSERT_TRUE(WaitFor(
                [&] {
                    return !QDBusConnection::sessionBus().interface()->isServiceRegistered(
                        kWatcherName);
                },
                10000));
        }
}

// KDE on X11: the panel's StatusNotifier host holds the icon, and the XEmbed proxy beside it
// (here trayer) stays when the panel crashes. The icon went with the host: the hidden window
// comes back, though an XEmbed tray is still there.
TEST_F(TrayLater, TheIconsHostGoingBringsTheWindowBackThoughAnXEmbedTrayStays) {
    auto panel = std::make_unique<WatcherOnTheBus>();
    ASSERT_TRUE(panel->ok());
    guitest::TrayHost xembedTray;
    ASSERT_TRUE(WaitFor([] { return guitest::XEmbedTrayOwned(); }, 10000));
    guitest::RunningApp running = Start(false, std::chrono::minutes(10));
    TfmnoxQuivraCplMain& main = *running.app->MainWindow();
    ASSERT_TRUE(
        WaitFor([&] { return !panel->watcher.Items().isEmpty() && main.isHidden(); }, 30000))
        << "the icon did not go to the panel's host";

    panel.reset();
    EXPECT_TRUE(WaitFor([&] { return main.isVisible(); }, 30000))
        << "the window stayed hidden while its icon's tray was gone";
    EXPECT_FALSE(main.TrayAvailable());
}

// The notice of a tray that went away is in the interface's language.
TEST_F(TrayLater, TheNoticeOfATrayThatWentAwayIsInTheInterfaceLanguage) {
    guitest::LocaleScope scope(QLocale(QLocale::English, QLocale::UnitedStates));
    auto panel = std::make_unique<WatcherOnTheBus>();
    ASSERT_TRUE(panel->ok());
    guitest::RunningApp running = Start(false, std::chrono::minutes(10));
    TfmnoxQuivraCplMain& main = *running.app->MainWindow();
    ASSERT_TRUE(
        WaitFor([&] { return !panel->watcher.Items().isEmpty() && main.isHidden(); }, 30000));
    panel.reset();
    ASSERT_TRUE(WaitFor([&] { return main.isVisible(); }, 30000));
    EXPECT_TRUE(main.lbNotice->text().contains(QStringLiteral("system tray")))
        << main.lbNotice->text().toStdString();
    EXPECT_FALSE(main.lbNotice->text().contains(QStringLiteral("трей")))
        << main.lbNotice->text().toStdString();
}

// A notice that comes while the window is in the tray shows as the tray icon's balloon too; one
// that comes while the window is on screen only on the notice line.
TEST_F(TrayLater, ANoticeWhileTheWindowIsInTheTrayComesAsABalloon) {
    OnTheBus<StandInNotifications> notifications(QStringLiteral("org.freedesktop.Notifications"),
                                                 QStringLiteral("/org/freedesktop/Notifications"));
    ASSERT_TRUE(notifications.ok());
    WatcherOnTheBus panel;
    ASSERT_TRUE(panel.ok());
    guitest::RunningApp running = Start(false, std::chrono::minutes(10));
    TfmnoxQuivraCplMain& main = *running.app->MainWindow();
    ASSERT_TRUE(
        WaitFor([&] { return !panel.watcher.Items().isEmpty() && main.isHidden(); }, 30000));

    const QString hidden = QStringLiteral("Cannot open /dev/hidraw3 (Permission denied)");
    main.ShowNotice(hidden, true);
    EXPECT_TRUE(WaitFor([&] { return notifications.object.Bodies().contains(hidden); }, 30000))
        << notifications.object.Bodies().join(QLatin1Char('|')).toStdString();

    main.ShowApplication();
    ASSERT_TRUE(main.isVisible());
    const QString shown = QStringLiteral("a notice while the window is on screen");
    main.ShowNotice(shown);
    EXPECT_TRUE(main.lbNotice->text().contains(shown));
    // Had it asked for a balloon for that one, the service would have it before the next one:
    // the program's calls go out in order on one connection.
    main.mnuShowHideClick();
    ASSERT_TRUE(main.isHidden());
    const QString later = QStringLiteral("a notice after the window went into the tray");
    main.ShowNotice(later);
    ASSERT_TRUE(WaitFor([&] { return notifications.object.Bodies().contains(later); }, 30000));
    EXPECT_FALSE(notifications.object.Bodies().contains(shown))
        << notifications.object.Bodies().join(QLatin1Char('|')).toStdString();
}

// GNOME without its AppIndicator extension never gets a tray: a login start does not wait for
// one. The notice about the missing tray and another one share the line, and a tray that
// comes later takes away only its own.
TEST_F(TrayLater, OnGnomeWithNoTrayTheLoginStartShowsAtOnceAndEachNoticeStaysUntilItsCauseEnds) {
    for (const char* desktop : {"GNOME", "ubuntu:GNOME"}) {
        SCOPED_TRACE(desktop);
        const QByteArray before = qgetenv("XDG_CURRENT_DESKTOP");
        qputenv("XDG_CURRENT_DESKTOP", desktop);
        {
            guitest::RunningApp running = Start(true, std::chrono::minutes(10));
            TfmnoxQuivraCplMain& main = *running.app->MainWindow();
            EXPECT_TRUE(WaitFor([&] { return main.isVisible(); }, 30000))
                << "the login start waited for a tray this desktop never brings";
            EXPECT_FALSE(NoTrayBoxOpen());
            const QString noTray = main.lbNotice->text();
            EXPECT_TRUE(noTray.contains(QStringLiteral("трей"))) << noTray.toStdString();

            const QString other = TQuivraApp::WaylandNotice();
            main.ShowNotice(other);
            EXPECT_TRUE(main.lbNotice->text().contains(noTray));
            EXPECT_TRUE(main.lbNotice->text().contains(other));
            // A caller that passes the line as shown with its own text added owns only that.
            main.ShowNotice(main.lbNotice->text());

            WatcherOnTheBus panel;
            ASSERT_TRUE(panel.ok());
            EXPECT_TRUE(WaitFor([&] { return !panel.watcher.Items().isEmpty() && main.isHidden(); },
                                30000));
            EXPECT_EQ(main.lbNotice->text(), other) << "the notices of other causes must stay";
        }
        if (before.isNull()) {
            qunsetenv("XDG_CURRENT_DESKTOP");
        } else {
            qputenv("XDG_CURRENT_DESKTOP", before);
        }
    }
}

// quivra-cc --command show over the bus passes the activation token it was started with and
// prints what the program answers; without a token it passes none.
TEST(ShowOverTheBus, TheCallersActivationTokenGoesWithTheRequest) {
    OnTheBus<StandInProgram> program(QString::fromLatin1(platform::bus::kService),
                                     QString::fromLatin1(platform::bus::kObjectPath));
    ASSERT_TRUE(program.ok());
    for (const QString& token : {QStringLiteral("launcher/quivra-cc/42_TIME1234"), QString()}) {
        SCOPED_TRACE(token.toStdString());
        std::FILE* out = std::tmpfile();
        std::FILE* err = std::tmpfile();
        ASSERT_TRUE(out && err);
        const std::optional<int> status = RunCommandOverBus(
            platform::instance::Command::Show, QCoreApplication::applicationPid(), out, err, token);
        EXPECT_EQ(status, std::optional<int>(kRemoteDone));
        std::rewind(out);
        char line[256] = {};
        EXPECT_NE(std::fgets(line, sizeof line, out), nullptr);
        EXPECT_EQ(QString::fromUtf8(line).trimmed(), StandInProgram::Answer());
        const QVariantMap given = program.object.Given();
        EXPECT_EQ(given.contains(QStringLiteral("activation-token")), !token.isEmpty());
        EXPECT_EQ(given.value(QStringLiteral("activation-token")).toString(), token);
        std::fclose(out);
        std::fclose(err);
    }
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
