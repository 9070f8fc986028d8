#pragma once
// A device request that may block in the kernel for a long time: a USB device that stops
// answering holds a get-feature for usbhid's control timeout (about five seconds) on every
// attempt. Run on the Qt thread, such a request would freeze the windows for as long, so it runs
// on a thread of its own while the calling thread keeps handling its events, as the waits
// between a transfer's reports already do.

#include <chrono>
#include <functional>

namespace platform {

// Runs `request` and returns its result. When the calling thread has an event dispatcher and
// handling events is on, the request runs on the requests' thread (or, while that one is busy with
// another request, on a thread of its own) and this thread handles its events until the request is
// over; otherwise it runs right here. The request must touch nothing the events handled meanwhile
// may change or free. With `returnedAt`, that receives the moment the request returned, taken on
// the thread that ran it: a wait that is to follow the device's answer counts from there, not from
// when this thread got round to seeing the result (a wake-up that a busy machine may put off by
// milliseconds).
long RunBlockingRequest(const std::function<long()>& request,
                        std::chrono::steady_clock::time_point* returnedAt = nullptr);

// Off: every request runs on the calling thread and nothing else runs meanwhile (the shutdown
// that runs while the process exits must not handle events).
void SetBlockingRequestsHandleEvents(bool handle);

// For tests: `pause` runs once, on the thread of the next request that runs off the calling
// thread, after its result is published and before its caller is woken; the caller may have seen
// the result and gone on meanwhile.
void SetRequestEndPauseForTests(std::function<void()> pause);

} // namespace platform
