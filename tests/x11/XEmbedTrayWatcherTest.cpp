// The XEmbed tray watcher against trays played by other X clients: a window of another
// connection that takes the tray selection of the default screen, as a tray does when it starts.
// The watcher has to tell each way a tray goes away (its window destroyed, its client ended, the
// selection given up) from a tray that only hands over to another, and ignore other selections.
// Needs an X server (the Xvfb of the test command); the cases share its tray selection, so they
// hold a lock on it.
#include "platform/tray/XEmbedTrayWatcher.h"
#include "platform/x11/X11XEmbedTrayWatcher.h"
#include "platform/x11/XConnection.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// Xlib last: its macros (None, Bool, Status) would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

namespace {

using platform::XEmbedTrayWatcher;
using platform::x11::XConnection;

bool WaitFor(const std::function<bool()>& done, int timeoutMs = 5000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// A stand-in tray on a connection of its own: it owns the selection through a window of its own.
class StandInTray {
public:
    StandInTray() : display_(XOpenDisplay(nullptr)) {
        if (display_) {
            window_ =
                XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
        }
    }
    ~StandInTray() { Close(); }
    StandInTray(const StandInTray&) = delete;
    StandInTray& operator=(const StandInTray&) = delete;
    bool ok() const { return display_ != nullptr; }

    // Takes the selection named `name` (the tray's by default) with this tray's window.
    void Take(const QByteArray& name = TraySelection()) {
        XSetSelectionOwner(display_, Atom(name), window_, CurrentTime);
        XSync(display_, False);
    }
    // Gives the selection up, as a tray that stops managing does.
    void GiveUp() {
        XSetSelectionOwner(display_, Atom(TraySelection()), None, CurrentTime);
        XSync(display_, False);
    }
    void DestroyWindow() {
        XDestroyWindow(display_, window_);
        XSync(display_, False);
    }
    // Ends the client: the server forgets what it owned.
    void Close() {
        if (display_) {
            XCloseDisplay(display_);
            display_ = nullptr;
        }
    }

    static QByteArray TraySelection() {
        Display* display = XOpenDisplay(nullptr);
        const int screen = display ? DefaultScreen(display) : 0;
        if (display) {
            XCloseDisplay(display);
        }
        return "_NET_SYSTEM_TRAY_S" + QByteArray::number(screen);
    }

private:
    ::Atom Atom(const QByteArray& name) { return XInternAtom(display_, name.constData(), False); }

    Display* display_;
    Window window_ = 0;
};

class XEmbedTrayWatcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString reason;
        x = XConnection::Open({}, &reason);
        if (!x) {
            GTEST_SKIP() << "no X display: " << reason.toStdString();
        }
        Display* probe = x->display();
        const ::Atom selection =
            XInternAtom(probe, StandInTray::TraySelection().constData(), False);
        ASSERT_EQ(XGetSelectionOwner(probe, selection), None)
            << "another tray runs on this X server";
    }

    // The watcher, with its signals counted.
    void Watch() {
        QString reason;
        watcher = platform::x11::CreateX11XEmbedTrayWatcher(x, &reason);
        ASSERT_NE(watcher, nullptr) << reason.toStdString();
        QObject::connect(watcher.get(), &XEmbedTrayWatcher::appeared, [this] { ++appeared; });
        QObject::connect(watcher.get(), &XEmbedTrayWatcher::gone, [this] { ++gone; });
    }

    std::shared_ptr<XConnection> x;
    std::unique_ptr<XEmbedTrayWatcher> watcher;
    int appeared = 0;
    int gone = 0;
};

TEST_F(XEmbedTrayWatcherTest, EachWayATrayEndsIsToldOnceAndATrayAfterItIsToldAgain) {
    struct Case {
        const char* name;
        std::function<void(StandInTray&)> end;
    };
    const Case cases[] = {
        {"its window is destroyed", [](StandInTray& tray) { tray.DestroyWindow(); }},
        {"its client ends", [](StandInTray& tray) { tray.Close(); }},
        {"it gives the selection up", [](StandInTray& tray) { tray.GiveUp(); }},
    };
    Watch();
    EXPECT_FALSE(watcher->Present()) << "no tray yet";
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++round;
        StandInTray tray;
        ASSERT_TRUE(tray.ok());
        tray.Take();
        ASSERT_TRUE(WaitFor([&] { return appeared == round; })) << "the tray was not noticed";
        EXPECT_TRUE(watcher->Present());
        c.end(tray);
        ASSERT_TRUE(WaitFor([&] { return gone == round; })) << "the tray's end was not noticed";
        EXPECT_FALSE(watcher->Present());
        EXPECT_EQ(appeared, round);
    }
}

TEST_F(XEmbedTrayWatcherTest, ATrayThereAtTheStartIsPresentAndAnotherSelectionTellsNothing) {
    StandInTray first;
    ASSERT_TRUE(first.ok());
    first.Take();
    Watch();
    EXPECT_TRUE(watcher->Present()) << "the tray that was there before the watcher";

    // Another screen's tray and a selection of another kind are not this screen's tray, even
    // where another service of the shared connection asks for their changes.
    const QByteArray otherScreen =
        "_NET_SYSTEM_TRAY_S" + QByteArray::number(ScreenCount(x->display()) + 7);
    for (const QByteArray& name : {otherScreen, QByteArray("QCC_TEST_SELECTION")}) {
        XFixesSelectSelectionInput(x->display(), x->rootWindow(),
                                   XInternAtom(x->display(), name.constData(), False),
                                   XFixesSetSelectionOwnerNotifyMask);
    }
    StandInTray other;
    ASSERT_TRUE(other.ok());
    other.Take(otherScreen);
    other.Take("QCC_TEST_SELECTION");
    other.Close();
    // The end of the tray tells when everything before it has been read.
    first.DestroyWindow();
    ASSERT_TRUE(WaitFor([&] { return gone == 1; }));
    EXPECT_EQ(appeared, 0);
    EXPECT_FALSE(watcher->Present());
}

TEST_F(XEmbedTrayWatcherTest, ATrayThatHandsOverToAnotherIsNoLossOfTheTray) {
    Watch();
    StandInTray first;
    StandInTray second;
    StandInTray third;
    ASSERT_TRUE(first.ok() && second.ok() && third.ok());
    first.Take();
    ASSERT_TRUE(WaitFor([&] { return appeared == 1; }));

    // Replaced while the first one is still there; the first one's end then loses nothing.
    second.Take();
    ASSERT_TRUE(WaitFor([&] { return appeared == 2; })) << "the new tray was not noticed";
    EXPECT_TRUE(watcher->Present());
    first.DestroyWindow();

    // Ended and followed by the next before the watcher reads anything: the sync reads both
    // events into the connection's queue, from where they are handed out together.
    second.DestroyWindow();
    third.Take();
    x->Sync();
    ASSERT_TRUE(WaitFor([&] { return appeared == 3; }));
    EXPECT_EQ(gone, 0) << "a tray that was replaced at once was told as gone";
    EXPECT_TRUE(watcher->Present());

    third.Close();
    ASSERT_TRUE(WaitFor([&] { return gone == 1; }));
    EXPECT_FALSE(watcher->Present());
    EXPECT_EQ(appeared, 3);
}

} // namespace
