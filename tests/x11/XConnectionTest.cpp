// The shared X connection: events handed to every subscriber, whether the socket showed them or
// an XSync read them, and the error trap that catches the asynchronous protocol errors of its
// own connection only (BadAccess for a key another client holds, BadWindow for a window that is
// gone) and puts the previous handler back. Needs an X server (the Xvfb of the test command).
#include "platform/x11/XConnection.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <vector>

// Xlib last: its macros (None, Bool, Status) would clash with the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

using platform::x11::XConnection;
using platform::x11::XErrorTrap;

bool WaitFor(const std::function<bool()>& done, int timeoutMs = 3000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Errors that reach the handler that was in place before the traps.
int g_previousHandlerErrors = 0;
int CountingHandler(Display*, XErrorEvent*) {
    ++g_previousHandlerErrors;
    return 0;
}

class XConnectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString reason;
        x = XConnection::Open({}, &reason);
        if (!x) {
            GTEST_SKIP() << "no X display: " << reason.toStdString();
        }
        other = XOpenDisplay(nullptr);
        ASSERT_NE(other, nullptr);
        g_previousHandlerErrors = 0;
        outsideHandler = XSetErrorHandler(&CountingHandler);
    }
    void TearDown() override {
        if (other) {
            XCloseDisplay(other);
        }
        if (x) {
            XSetErrorHandler(outsideHandler);
        }
    }

    // A window of our connection that reports property changes.
    Window WatchedWindow() {
        Display* d = x->display();
        const Window w = XCreateSimpleWindow(d, x->rootWindow(), 0, 0, 10, 10, 0, 0, 0);
        XSelectInput(d, w, PropertyChangeMask);
        XSync(d, False);
        return w;
    }
    // The other client changes a property of `w`; our connection gets a PropertyNotify.
    void ChangePropertyFromOutside(Window w) {
        const long value = 1;
        XChangeProperty(other, w, XA_WM_NAME, XA_INTEGER, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&value), 1);
        XSync(other, False);
    }

    std::unique_ptr<XConnection> x;
    Display* other = nullptr;
    XErrorHandler outsideHandler = nullptr;
};

struct TrapCase {
    const char* name;
    // Makes a request on our connection (`other` is another client of the same server).
    std::function<void(XConnection&, Display* other)> request;
    int expected;
};

class XErrorTrapCases : public XConnectionTest, public ::testing::WithParamInterface<TrapCase> {};

TEST_P(XErrorTrapCases, SyncReportsTheFirstErrorOfTheRequest) {
    const TrapCase& c = GetParam();
    XErrorTrap trap(*x);
    c.request(*x, other);
    EXPECT_EQ(trap.Sync(), c.expected);
    EXPECT_EQ(trap.Sync(), Success) << "the next Sync starts afresh";
    EXPECT_EQ(g_previousHandlerErrors, 0) << "the trap's errors never reach the previous handler";
}

// ctest runs the cases as parallel processes on one server: each case grabs a key of its own.
void GrabCtrlAlt(Display* d, KeySym key) {
    XGrabKey(d, XKeysymToKeycode(d, key), ControlMask | Mod1Mask, DefaultRootWindow(d), False,
             GrabModeAsync, GrabModeAsync);
}

void PrintTo(const TrapCase& c, std::ostream* os) {
    *os << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Requests, XErrorTrapCases,
    ::testing::Values(TrapCase{"KeyGrabbedByAnotherClient",
                               [](XConnection& x, Display* other) {
                                   GrabCtrlAlt(other, XK_F11);
                                   XSync(other, False);
                                   GrabCtrlAlt(x.display(), XK_F11);
                               },
                               BadAccess},
                      TrapCase{"WindowThatIsGone",
                               [](XConnection& x, Display*) {
                                   const Window w = XCreateSimpleWindow(x.display(), x.rootWindow(),
                                                                        0, 0, 1, 1, 0, 0, 0);
                                   XDestroyWindow(x.display(), w);
                                   XMapWindow(x.display(), w);
                               },
                               BadWindow},
                      TrapCase{"FreeKey",
                               [](XConnection& x, Display*) {
                                   GrabCtrlAlt(x.display(), XK_F12);
                                   XUngrabKey(x.display(), XKeysymToKeycode(x.display(), XK_F12),
                                              ControlMask | Mod1Mask, x.rootWindow());
                               },
                               Success}),
    [](const ::testing::TestParamInfo<TrapCase>& instance) { return instance.param.name; });

TEST_F(XConnectionTest, TheTrapLeavesOtherErrorsToThePreviousHandlerAndPutsItBack) {
    // An error of a request made before the trap is not the trap's.
    XMapWindow(x->display(), 0x1); // no such window
    {
        XErrorTrap trap(*x);
        EXPECT_EQ(g_previousHandlerErrors, 1);
        // Another connection's error goes to the previous handler while the trap is set.
        XMapWindow(other, 0x1);
        XSync(other, False);
        EXPECT_EQ(g_previousHandlerErrors, 2);
        EXPECT_EQ(trap.Sync(), Success);
    }
    const XErrorHandler current = XSetErrorHandler(&CountingHandler);
    EXPECT_EQ(current, &CountingHandler) << "the handler from before the trap is back";
    XMapWindow(x->display(), 0x1);
    XSync(x->display(), False);
    EXPECT_EQ(g_previousHandlerErrors, 3);
}

TEST_F(XConnectionTest, NestedTrapsKeepTheirOwnErrors) {
    XErrorTrap outer(*x);
    XMapWindow(x->display(), 0x1);
    {
        XErrorTrap inner(*x); // waits for the outer request's answer first
        GrabCtrlAlt(other, XK_F10);
        XSync(other, False);
        GrabCtrlAlt(x->display(), XK_F10);
        EXPECT_EQ(inner.Sync(), BadAccess);
    }
    EXPECT_EQ(outer.Sync(), BadWindow);
}

TEST_F(XConnectionTest, EventsReachEverySubscriberUntilItUnsubscribes) {
    const Window w = WatchedWindow();
    std::vector<int> seen; // subscriber numbers, in delivery order
    int second = 0;
    x->Subscribe([&](const XEvent& e) {
        if (e.type == PropertyNotify && e.xproperty.window == w) {
            seen.push_back(1);
        }
    });
    second = x->Subscribe([&](const XEvent& e) {
        if (e.type == PropertyNotify && e.xproperty.window == w) {
            seen.push_back(2);
            x->Unsubscribe(second); // from inside its own call
        }
    });

    ChangePropertyFromOutside(w);
    ASSERT_TRUE(WaitFor([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));

    ChangePropertyFromOutside(w);
    ASSERT_TRUE(WaitFor([&] { return seen.size() == 3; }));
    EXPECT_EQ(seen.back(), 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(seen.size(), 3u) << "the unsubscribed handler gets nothing more";
}

TEST_F(XConnectionTest, RootEventsStaySelectedUntilTheirLastUserRemovesThem) {
    auto selected = [&] {
        XWindowAttributes attributes;
        EXPECT_NE(XGetWindowAttributes(x->display(), x->rootWindow(), &attributes), 0);
        return attributes.your_event_mask; // this client's selection
    };
    struct Step {
        const char* what;
        bool add;
        long mask;
        long expected;
    };
    const Step steps[] = {
        {"first user", true, SubstructureNotifyMask | PropertyChangeMask,
         SubstructureNotifyMask | PropertyChangeMask},
        {"second user, one bit shared", true, SubstructureNotifyMask | KeyPressMask,
         SubstructureNotifyMask | PropertyChangeMask | KeyPressMask},
        {"bits nobody added", false, ButtonPressMask,
         SubstructureNotifyMask | PropertyChangeMask | KeyPressMask},
        {"first user leaves", false, SubstructureNotifyMask | PropertyChangeMask,
         SubstructureNotifyMask | KeyPressMask},
        {"second user leaves", false, SubstructureNotifyMask | KeyPressMask, NoEventMask},
        {"removed again", false, SubstructureNotifyMask, NoEventMask},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.add) {
            x->AddRootEvents(step.mask);
        } else {
            x->RemoveRootEvents(step.mask);
        }
        EXPECT_EQ(x->RootEvents(), step.expected);
        EXPECT_EQ(selected(), step.expected);
    }
}

TEST_F(XConnectionTest, EventsThatASyncReadAreStillDelivered) {
    const Window w = WatchedWindow();
    int seen = 0;
    x->Subscribe(
        [&](const XEvent& e) { seen += e.type == PropertyNotify && e.xproperty.window == w; });
    ChangePropertyFromOutside(w);
    // The reply to the sync brings the event into Xlib's queue, where the socket no longer
    // shows it.
    x->Sync();
    ASSERT_GT(XEventsQueued(x->display(), QueuedAlready), 0);
    EXPECT_TRUE(WaitFor([&] { return seen == 1; }));
}

} // namespace
