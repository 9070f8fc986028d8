// The window watcher where nothing can be watched: it says why, stays off, lists nothing and
// reports nothing.
#include "platform/windows/null/NullWindowWatcher.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

// A non-empty reason is returned verbatim. An empty one is replaced by a general text, which is
// only required to contain "unavailable".
TEST(NullWindowWatcher, SaysWhyAndNeverWatches) {
    struct Case {
        const char* given;
        const char* expected; // null: the general text
    };
    const Case cases[] = {
        {"no X display: automatic profile activation is unavailable in this session",
         "no X display: automatic profile activation is unavailable in this session"},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        auto watcher = platform::CreateNullWindowWatcher(QString::fromUtf8(c.given));
        const QString reason = watcher->unavailableReason();
        if (c.expected) {
            EXPECT_EQ(reason.toStdString(), c.expected);
        } else {
            EXPECT_TRUE(reason.contains(QStringLiteral("unavailable"))) << reason.toStdString();
        }
        EXPECT_EQ(watcher->backendName().toStdString(), "none");

        // Counts windowCreated reports. The lambda captures the local by reference, which is fine
        // because the watcher and its connection end within this loop iteration.
        int reports = 0;
        QObject::connect(watcher.get(), &platform::WindowWatcher::windowCreated,
                         [&] { ++reports; });
        // Asking to watch is accepted but has no effect: Watching() stays false.
        watcher->SetWatching(true);
        // Lets anything queued on the event loop be delivered before the count is checked, so a
        // queued windowCreated would also be caught.
        QCoreApplication::processEvents();
        EXPECT_FALSE(watcher->Watching());
        EXPECT_TRUE(watcher->TopLevelWindows().empty());
        EXPECT_EQ(reports, 0);
    }
}

} // namespace
