/*
 * A window watcher that watches nothing: SetWatching is ignored, Watching() stays false, no window
 * is listed and windowCreated is never emitted, so only unavailableReason() carries information.
 */
#include "NullWindowWatcher.h"

namespace platform {
namespace {

class NullWindowWatcher final : public WindowWatcher {
public:
    NullWindowWatcher(QString reason, QObject* parent)
        : WindowWatcher(parent), reason_(std::move(reason)) {}

    void SetWatching(bool) override {}
    bool Watching() const override { return false; }
    std::vector<TopLevelWindow> TopLevelWindows() override { return {}; }
    QString backendName() const override { return QStringLiteral("none"); }
    QString unavailableReason() const override { return reason_; }

private:
    QString reason_;
};

} // namespace

std::unique_ptr<WindowWatcher> CreateNullWindowWatcher(const QString& reason, QObject* parent) {
    // An empty reason is replaced by a general text here, so unavailableReason() of this backend
    // is never empty.
    return std::make_unique<NullWindowWatcher>(
        reason.isEmpty()
            ? QStringLiteral("no window system to watch: automatic profile activation is "
                             "unavailable in this session")
            : reason,
        parent);
}

} // namespace platform
