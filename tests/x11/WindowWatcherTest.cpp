// The X11 window watcher against windows of another process: a small X client copied under a
// new name into a temporary folder and started from there, so that the path reported is the
// copy's. Needs an X server with the X-Resource extension (the Xvfb of the test command has
// it); other tests may make windows on the same server meanwhile, so every check looks at the
// windows of our own client only.
#include "platform/windows/WindowWatcher.h"
#include "platform/x11/WindowOrigin.h"
#include "platform/x11/X11WindowWatcher.h"
#include "platform/x11/XConnection.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <unistd.h>

// Xlib last: its macros (None, Bool, Status) would clash with the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using platform::WindowWatcher;
using platform::x11::XConnection;

QString ThisProgram() {
    return QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
}

bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// One run of the window client: started with `arguments`, it has made its windows once
// Start returns; they go when the run ends.
class ClientRun {
public:
    ~ClientRun() {
        if (process_.state() != QProcess::NotRunning) {
            process_.closeWriteChannel();
            if (!process_.waitForFinished(3000)) {
                process_.kill();
                process_.waitForFinished(3000);
            }
        }
    }

    // Returns false, with the reason in the test's failure, when the client did not come up.
    bool Start(const QString& program, const QStringList& arguments) {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(program, arguments);
        if (!process_.waitForStarted(5000)) {
            ADD_FAILURE() << "cannot start " << program.toStdString() << ": "
                          << process_.errorString().toStdString();
            return false;
        }
        const auto wanted = std::count_if(arguments.begin(), arguments.end(), [](const QString& a) {
            return a == QLatin1String("popup") || a == QLatin1String("window");
        });
        QDeadlineTimer deadline(10000);
        while (static_cast<long>(windows_.size()) < wanted && !deadline.hasExpired()) {
            if (!process_.canReadLine() && !process_.waitForReadyRead(100)) {
                continue;
            }
            while (process_.canReadLine()) {
                const QStringList words =
                    QString::fromLatin1(process_.readLine()).trimmed().split(u' ');
                if (words.size() == 2) {
                    windows_.emplace(words[0], words[1].toULongLong());
                }
            }
        }
        if (static_cast<long>(windows_.size()) < wanted) {
            ADD_FAILURE() << program.toStdString() << " made " << windows_.size() << " of "
                          << wanted << " windows";
            return false;
        }
        return true;
    }

    uint64_t Window(const QString& kind) const {
        const auto it = windows_.find(kind);
        return it == windows_.end() ? 0 : it->second;
    }

private:
    QProcess process_;
    std::map<QString, uint64_t> windows_; // kind → id
};

struct Report {
    uint64_t window;
    QString path;
};

class WindowWatcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString reason;
        x = std::shared_ptr<XConnection>(XConnection::Open({}, &reason));
        if (!x) {
            GTEST_SKIP() << "no X display: " << reason.toStdString();
        }
        watcher = platform::x11::CreateX11WindowWatcher(x);
        if (!watcher->unavailableReason().isEmpty()) {
            GTEST_SKIP() << watcher->unavailableReason().toStdString();
        }
        QObject::connect(watcher.get(), &WindowWatcher::windowCreated,
                         [this](uint64_t window, const QString& path) {
                             reports.push_back({window, path});
                         });
        ASSERT_TRUE(folder.isValid());
    }

    // The window client copied into the temporary folder as `name`; its canonical path.
    QString CopyClient(const QString& name) {
        const QString copy = folder.filePath(name);
        EXPECT_TRUE(QFile::copy(QStringLiteral(QCC_WINDOW_CLIENT), copy));
        EXPECT_TRUE(
            QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        return QFileInfo(copy).canonicalFilePath();
    }

    // Whether `window` of the program `path` was reported. Other tests' clients come and go on
    // the same server meanwhile, and the server gives a new client the ids of one that has
    // gone: an id alone may name another program's window reported earlier.
    // A window of this process, on a connection of its own (as a toolkit would have one) that
    // stays open until the test ends.
    Window OwnWindow() {
        own.reset(XOpenDisplay(nullptr));
        if (!own) {
            ADD_FAILURE() << "cannot open a second connection";
            return 0;
        }
        const Window w =
            XCreateSimpleWindow(own.get(), DefaultRootWindow(own.get()), 0, 0, 8, 8, 0, 0, 0);
        XSync(own.get(), False);
        return w;
    }

    // A second connection of the test, acting as a window manager does on the root window.
    Display* Manager() {
        if (!manager) {
            manager.reset(XOpenDisplay(nullptr));
            if (!manager) {
                ADD_FAILURE() << "cannot open a connection for the window manager's part";
            }
        }
        return manager.get();
    }

    bool Reported(uint64_t window, const QString& path) const {
        return std::any_of(reports.begin(), reports.end(),
                           [&](const Report& r) { return r.window == window && r.path == path; });
    }

    std::shared_ptr<XConnection> x;
    std::unique_ptr<WindowWatcher> watcher;
    std::vector<Report> reports;
    QTemporaryDir folder;
    struct CloseDisplay {
        void operator()(Display* d) const { XCloseDisplay(d); }
    };
    std::unique_ptr<Display, CloseDisplay> own;
    std::unique_ptr<Display, CloseDisplay> manager;
};

// Sets the root's _NET_CLIENT_LIST as a window manager keeps it, and puts back what was there
// (nothing, on a server without a window manager) when it goes, so that later tests see the
// root as before. The watcher tests hold a lock against each other for it (CMakeLists.txt).
class ClientListOnRoot {
public:
    ClientListOnRoot(Display* display, const std::vector<uint64_t>& windows)
        : display_(display), property_(XInternAtom(display, "_NET_CLIENT_LIST", False)) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display_, DefaultRootWindow(display_), property_, 0, 1L << 16, False,
                               AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
            type != None) {
            hadOne_ = true;
            type_ = type;
            format_ = format;
            const auto* items = reinterpret_cast<const unsigned long*>(data);
            before_.assign(items, items + (format == 32 ? count : 0));
        }
        if (data) {
            XFree(data);
        }
        Set(XA_WINDOW, 32, std::vector<unsigned long>(windows.begin(), windows.end()));
    }
    ~ClientListOnRoot() {
        if (hadOne_) {
            Set(type_, format_, before_);
        } else {
            XDeleteProperty(display_, DefaultRootWindow(display_), property_);
            XSync(display_, False);
        }
    }
    ClientListOnRoot(const ClientListOnRoot&) = delete;
    ClientListOnRoot& operator=(const ClientListOnRoot&) = delete;

private:
    void Set(Atom type, int format, const std::vector<unsigned long>& items) {
        XChangeProperty(display_, DefaultRootWindow(display_), property_, type, format,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(items.data()),
                        static_cast<int>(items.size()));
        XSync(display_, False);
    }

    Display* display_;
    Atom property_;
    bool hadOne_ = false;
    Atom type_ = None;
    int format_ = 0;
    std::vector<unsigned long> before_;
};

std::vector<uint64_t> Ids(const std::vector<platform::TopLevelWindow>& windows) {
    std::vector<uint64_t> ids;
    ids.reserve(windows.size());
    for (const platform::TopLevelWindow& w : windows) {
        ids.push_back(w.id);
    }
    return ids;
}

TEST_F(WindowWatcherTest, ReportsTheWindowOfAnotherProgramWithItsExecutable) {
    const QString simApp = CopyClient(QStringLiteral("SimApp"));
    EXPECT_FALSE(watcher->Watching()) << "off at creation";
    watcher->SetWatching(true);
    EXPECT_TRUE(watcher->Watching());

    ClientRun client;
    ASSERT_TRUE(client.Start(simApp, {QStringLiteral("window")}));
    const uint64_t window = client.Window(QStringLiteral("window"));
    EXPECT_TRUE(WaitUntil([&] { return Reported(window, simApp); }))
        << "window " << window << " reported with the copy's path " << simApp.toStdString();
    EXPECT_EQ(watcher->backendName().toStdString(), "x11");
}

TEST_F(WindowWatcherTest, IgnoresPopupsWindowsThatVanishAndItsOwnWindows) {
    const QString simApp = CopyClient(QStringLiteral("SimApp"));
    watcher->SetWatching(true);

    const Window ownWindow = OwnWindow();
    ASSERT_NE(ownWindow, 0u);

    // Windows the client destroys at once, then a popup, then the window that must come
    // through: the server sends the creations in this order, so once the last one is reported
    // the others have been looked at.
    ClientRun client;
    ASSERT_TRUE(client.Start(simApp, {QStringLiteral("flash"), QStringLiteral("40"),
                                      QStringLiteral("popup"), QStringLiteral("window")}));
    const uint64_t window = client.Window(QStringLiteral("window"));
    ASSERT_TRUE(WaitUntil([&] { return Reported(window, simApp); }));
    QCoreApplication::processEvents();

    EXPECT_FALSE(Reported(ownWindow, ThisProgram())) << "a window of this process";
    EXPECT_FALSE(Reported(client.Window(QStringLiteral("popup")), simApp))
        << "an override-redirect window";
    for (const Report& r : reports) {
        if (r.path == simApp) {
            EXPECT_EQ(r.window, window) << "a window that was gone before it was asked about";
        }
        EXPECT_FALSE(r.path.isEmpty());
    }
}

TEST_F(WindowWatcherTest, SwitchedOffReportsNothingWhileAnotherWatcherGoesOn) {
    const QString simApp = CopyClient(QStringLiteral("SimApp"));
    // A second watcher on the same connection, switched on and off again: its events must
    // stop although the first one still selects them on the root window.
    auto off = platform::x11::CreateX11WindowWatcher(x);
    int offReports = 0;
    QObject::connect(off.get(), &WindowWatcher::windowCreated, [&] { ++offReports; });
    watcher->SetWatching(true);
    off->SetWatching(true);
    off->SetWatching(false);
    EXPECT_FALSE(off->Watching());

    ClientRun client;
    ASSERT_TRUE(client.Start(simApp, {QStringLiteral("window")}));
    const uint64_t window = client.Window(QStringLiteral("window"));
    ASSERT_TRUE(WaitUntil([&] { return Reported(window, simApp); }))
        << "the watcher still on sees it";
    QCoreApplication::processEvents();
    EXPECT_EQ(offReports, 0);

    // Switched off by a handler that reads the creation right after the watcher did: the
    // report the watcher has queued by then must not arrive.
    ClientRun second;
    ASSERT_TRUE(second.Start(simApp, {QStringLiteral("window")}));
    const uint64_t late = second.Window(QStringLiteral("window"));
    bool switchedOff = false;
    const int switcher = x->Subscribe([&](const XEvent& e) {
        if (e.type == CreateNotify && e.xcreatewindow.window == late) {
            watcher->SetWatching(false);
            switchedOff = true;
        }
    });
    ASSERT_TRUE(WaitUntil([&] { return switchedOff; }));
    ClientRun third;
    ASSERT_TRUE(third.Start(simApp, {QStringLiteral("window")}));
    QDeadlineTimer quiet(300);
    while (!quiet.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    EXPECT_FALSE(Reported(late, simApp)) << "read before the watching went off, reported after";
    EXPECT_FALSE(Reported(third.Window(QStringLiteral("window")), simApp)) << "created while off";
    x->Unsubscribe(switcher);
}

TEST_F(WindowWatcherTest, TopLevelWindowsListsOtherProgramsInStackingOrder) {
    const QString simApp = CopyClient(QStringLiteral("SimApp"));
    const QString other = CopyClient(QStringLiteral("OtherApp"));
    const Window ownWindow = OwnWindow();
    ASSERT_NE(ownWindow, 0u);

    ClientRun first;
    ASSERT_TRUE(first.Start(simApp, {QStringLiteral("popup"), QStringLiteral("window")}));
    ClientRun second;
    ASSERT_TRUE(second.Start(other, {QStringLiteral("window")}));

    const auto windows = watcher->TopLevelWindows(); // the hook may stay off for the list
    auto find = [&](uint64_t id) {
        return std::find_if(windows.begin(), windows.end(),
                            [&](const platform::TopLevelWindow& w) { return w.id == id; });
    };
    const auto a = find(first.Window(QStringLiteral("window")));
    const auto b = find(second.Window(QStringLiteral("window")));
    ASSERT_NE(a, windows.end());
    ASSERT_NE(b, windows.end());
    EXPECT_EQ(a->executablePath.toStdString(), simApp.toStdString());
    EXPECT_EQ(b->executablePath.toStdString(), other.toStdString());
    EXPECT_LT(a - windows.begin(), b - windows.begin()) << "bottom to top: the newer one is above";
    EXPECT_EQ(find(ownWindow), windows.end()) << "a window of this process";
    EXPECT_EQ(find(first.Window(QStringLiteral("popup"))), windows.end());
}

TEST_F(WindowWatcherTest, TopLevelWindowsFollowTheWindowManagersClientList) {
    const QString simApp = CopyClient(QStringLiteral("SimApp"));
    const QString other = CopyClient(QStringLiteral("OtherApp"));
    const Window ownWindow = OwnWindow();
    ASSERT_NE(ownWindow, 0u);
    ClientRun first;
    ASSERT_TRUE(first.Start(simApp, {QStringLiteral("popup"), QStringLiteral("window")}));
    ClientRun second;
    ASSERT_TRUE(second.Start(other, {QStringLiteral("window")}));
    const uint64_t a = first.Window(QStringLiteral("window"));
    const uint64_t b = second.Window(QStringLiteral("window"));
    const Window gone =
        XCreateSimpleWindow(own.get(), DefaultRootWindow(own.get()), 0, 0, 8, 8, 0, 0, 0);
    XDestroyWindow(own.get(), gone);
    XSync(own.get(), False);
    ASSERT_NE(Manager(), nullptr);

    // Newer first, against the stacking order; among them entries that are not listed: this
    // process's window, a popup and a window that no longer exists.
    const ClientListOnRoot list(Manager(),
                                {b, ownWindow, first.Window(QStringLiteral("popup")), gone, a});
    const auto windows = watcher->TopLevelWindows();
    EXPECT_EQ(Ids(windows), (std::vector<uint64_t>{b, a}))
        << "the client list's windows in its order, and nothing else on the server";
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(windows[0].executablePath.toStdString(), other.toStdString());
    EXPECT_EQ(windows[1].executablePath.toStdString(), simApp.toStdString());
}

TEST_F(WindowWatcherTest, AFrameAroundTheClientDoesNotHideIt) {
    const QString simApp = CopyClient(QStringLiteral("SimApp"));
    const QString frameMaker = CopyClient(QStringLiteral("FrameMaker"));
    ASSERT_NE(Manager(), nullptr);
    const Atom wmState = XInternAtom(Manager(), "WM_STATE", False);
    // How a window manager tells which window in its frame is the client's.
    const struct {
        const char* manager;
        bool clientList; // names the client in the root's _NET_CLIENT_LIST
        bool wmState;    // marks the client with WM_STATE
    } cases[] = {
        {"with a client list (EWMH)", true, false},
        {"marking its clients with WM_STATE only", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.manager);
        ClientRun client;
        ASSERT_TRUE(client.Start(simApp, {QStringLiteral("window")}));
        ClientRun frames; // in the window manager's place: its window becomes the frame
        ASSERT_TRUE(frames.Start(frameMaker, {QStringLiteral("window")}));
        const uint64_t window = client.Window(QStringLiteral("window"));
        const uint64_t frame = frames.Window(QStringLiteral("window"));
        XReparentWindow(Manager(), window, frame, 0, 0);
        if (c.wmState) {
            const unsigned long normalState[2] = {NormalState, 0}; // state, icon window
            XChangeProperty(Manager(), window, wmState, wmState, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(normalState), 2);
        }
        XSync(Manager(), False);

        std::optional<ClientListOnRoot> list;
        if (c.clientList) {
            list.emplace(Manager(), std::vector<uint64_t>{window});
        }
        const auto windows = watcher->TopLevelWindows();
        const auto find = [&](uint64_t id) {
            return std::find_if(windows.begin(), windows.end(),
                                [&](const platform::TopLevelWindow& w) { return w.id == id; });
        };
        const auto it = find(window);
        ASSERT_NE(it, windows.end()) << "the client's window";
        EXPECT_EQ(it->executablePath.toStdString(), simApp.toStdString());
        EXPECT_EQ(find(frame), windows.end()) << "the frame, whose program is the manager's";
    }
}

TEST_F(WindowWatcherTest, AnExecutableDeletedSinceKeepsItsPath) {
    const QString simApp = CopyClient(QStringLiteral("SimApp"));
    ClientRun client;
    ASSERT_TRUE(client.Start(simApp, {QStringLiteral("window")}));
    ASSERT_TRUE(QFile::remove(simApp)); // the kernel now shows "<path> (deleted)"
    const auto windows = watcher->TopLevelWindows();
    const uint64_t window = client.Window(QStringLiteral("window"));
    const auto it = std::find_if(windows.begin(), windows.end(),
                                 [&](const platform::TopLevelWindow& w) { return w.id == window; });
    ASSERT_NE(it, windows.end());
    EXPECT_EQ(it->executablePath.toStdString(), simApp.toStdString());
}

TEST(ProcessExecutable, NamesARunningProcessAndNothingElse) {
    EXPECT_EQ(platform::x11::ProcessExecutable(getpid()).toStdString(),
              ThisProgram().toStdString());
    EXPECT_TRUE(platform::x11::ProcessExecutable(0).isEmpty());
    EXPECT_TRUE(platform::x11::ProcessExecutable(-1).isEmpty());
    QProcess ended;
    ended.start(QStringLiteral("true"), {});
    ASSERT_TRUE(ended.waitForStarted(5000));
    const auto pid = static_cast<pid_t>(ended.processId()); // 0 once it has finished
    ASSERT_TRUE(ended.waitForFinished(5000));
    EXPECT_TRUE(platform::x11::ProcessExecutable(pid).isEmpty());
}

} // namespace
