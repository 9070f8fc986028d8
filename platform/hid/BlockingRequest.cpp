#include "platform/hid/BlockingRequest.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>

#include <atomic>
#include <memory>
#include <thread>

namespace platform {

namespace {

std::atomic<bool> requestsHandleEvents{true};

} // namespace

long RunBlockingRequest(const std::function<long()>& request) {
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher || !requestsHandleEvents.load()) {
        return request();
    }
    // The thread writes its result, then wakes this one's dispatcher. A wake-up that comes
    // before this thread sleeps is kept by the dispatcher, so the loop below cannot miss it.
    struct Outcome {
        std::atomic<bool> done{false};
        long result = 0;
    };
    auto outcome = std::make_shared<Outcome>();
    std::thread worker([outcome, request, dispatcher] {
        outcome->result = request();
        outcome->done.store(true);
        dispatcher->wakeUp();
    });
    while (!outcome->done.load()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    worker.join();
    return outcome->result;
}

void SetBlockingRequestsHandleEvents(bool handle) {
    requestsHandleEvents.store(handle);
}

} // namespace platform
