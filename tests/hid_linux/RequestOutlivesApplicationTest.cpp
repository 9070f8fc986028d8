// The thread that ran a request may still be ending it when its caller has seen the result, gone
// on and ended the application, event dispatcher and all: ending the request must touch nothing
// of the caller's. Each test makes its own application, so this program has its own main().
#include "platform/hid/BlockingRequest.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <future>

namespace {

// Runs one request in an application of its own, which ends right after the request returns.
long RequestInOwnApplication(long value) {
    int argc = 1;
    char name[] = "request-outlives-application";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    // Turns the loop the request waits in, so that the caller sees the published result without
    // being woken by the request's thread.
    QTimer turn;
    turn.start(1);
    return platform::RunBlockingRequest([value] { return value; });
}

TEST(BlockingRequestEnd, TheApplicationMayEndBeforeTheRequestsThreadWakesItsCaller) {
    std::promise<void> applicationGone;
    std::shared_future<void> gone = applicationGone.get_future().share();
    // The request's thread stops after publishing the result and before the wake-up, until the
    // application has ended.
    platform::SetRequestEndPauseForTests([gone] { gone.wait(); });
    EXPECT_EQ(RequestInOwnApplication(3), 3);
    applicationGone.set_value();
    // The next request runs on the same thread once it has ended the first one; a wake-up that
    // reached the first application's freed dispatcher has been caught by then.
    EXPECT_EQ(RequestInOwnApplication(4), 4);
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
