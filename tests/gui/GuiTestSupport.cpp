/*
 * Shared helpers for the GUI tests. They provide polling waits that keep the Qt event loop
 * turning, and a guard that answers or closes modal windows. They also build a throw-away install
 * folder with a config and textures, and start the program simulated with short waits. The guard
 * is one application-wide event filter. ExpectModals and ModalAnswerer push themselves onto its
 * `handlers` on construction and remove themselves on destruction, so the newest live entry
 * decides how each modal is handled. InstallModalGuard has to run after the QApplication exists
 * and before these scopes are created; until then the scopes register nothing.
 */
#include "GuiTestSupport.h"

#include "core/CplData.h"
#include "platform/hotkeys/null/NullGlobalHotkeys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QFile>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QThread>
#include <QTranslator>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

namespace guitest {

// Polls `done` between event slices of up to 10 ms plus a 2 ms sleep. Once the deadline passes it
// asks `done` once more, so a condition met during the last slice still counts as success.
bool WaitFor(const std::function<bool()>& done, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired()) {
            return done();
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

// Like WaitFor with no condition: it keeps timers, queued calls and I/O running for `ms`
// milliseconds.
void Pump(int ms) {
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
}

namespace {

// The application-wide filter behind InstallModalGuard: fed by the windows' show events, no
// polling. `handlers` holds, newest last, the live ExpectModals (null) and ModalAnswerers.
class ModalGuard : public QObject {
public:
    std::vector<ModalAnswerer*> handlers;

protected:
    // Only the Show event of a top-level window that is modal (by flag or WA_ShowModal) is
    // handled. The filter itself never consumes an event; it only queues the answer.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show || !watched->isWidgetType())
            return false;
        auto* window = static_cast<QWidget*>(watched);
        if (!window->isWindow() || (!window->isModal() && !window->testAttribute(Qt::WA_ShowModal)))
            return false;
        // A null entry on top is an ExpectModals scope, so the test deals with the window itself.
        if (!handlers.empty() && handlers.back() == nullptr)
            return false; // the test answers it
        // With no handlers at all, the window counts as unexpected: the failure names its texts
        // and the queued call below closes it.
        ModalAnswerer* answerer = handlers.empty() ? nullptr : handlers.back();
        if (!answerer) {
            ADD_FAILURE() << "a modal window no test expected opened and was closed: "
                          << ModalTexts(*window).toStdString();
        }
        // Answered once its modal loop runs (exec() shows it first), not from inside show().
        QMetaObject::invokeMethod(
            window,
            [this, answerer, alive = QPointer<QWidget>(window)] {
                // The window may already be closed or deleted when the queued call runs; the
                // QPointer is null after deletion.
                if (!alive || !alive->isVisible())
                    return;
                // The answerer captured at show time may have been destroyed since then. Finding
                // it still in `handlers` is what makes it safe to use here.
                const bool stillThere = answerer && std::find(handlers.begin(), handlers.end(),
                                                              answerer) != handlers.end();
                if (stillThere) {
                    if (auto* box = qobject_cast<QMessageBox*>(alive.data())) {
                        // The message box text is kept so the test can check which messages
                        // appeared.
                        answerer->texts.append(box->text());
                        box->accept();
                    } else if (auto* dialog = qobject_cast<QDialog*>(alive.data())) {
                        dialog->accept();
                    } else {
                        alive->close();
                    }
                } else if (auto* dialog = qobject_cast<QDialog*>(alive.data())) {
                    dialog->reject();
                } else {
                    alive->close();
                }
            },
            Qt::QueuedConnection);
        return false;
    }
};

// Parented to qApp at install time, so it is deleted together with the application.
ModalGuard* guard = nullptr;

} // namespace

void InstallModalGuard() {
    // A second call keeps the first guard instead of installing a second filter.
    if (guard)
        return;
    guard = new ModalGuard;
    guard->setParent(qApp);
    qApp->installEventFilter(guard);
}

QString ModalTexts(const QWidget& window) {
    QStringList parts{QStringLiteral("\"") + window.windowTitle() + QLatin1Char('"')};
    if (const auto* box = qobject_cast<const QMessageBox*>(&window)) {
        parts << box->text();
        if (!box->informativeText().isEmpty())
            parts << box->informativeText();
    } else {
        // Labels, buttons, fields: whatever shows a text.
        for (const QWidget* child : window.findChildren<QWidget*>()) {
            const QString text = child->property("text").toString();
            if (child->isVisibleTo(&window) && !text.isEmpty())
                parts << text;
        }
    }
    return parts.join(QStringLiteral(" | "));
}

ExpectModals::ExpectModals() {
    if (guard)
        guard->handlers.push_back(nullptr);
}

ExpectModals::~ExpectModals() {
    if (guard) {
        // Removes only the newest null entry, which matches nested scopes ending in reverse order.
        // `std::next(it).base()` is the forward iterator to that same element.
        auto it = std::find(guard->handlers.rbegin(), guard->handlers.rend(), nullptr);
        if (it != guard->handlers.rend())
            guard->handlers.erase(std::next(it).base());
    }
}

ModalAnswerer::ModalAnswerer() {
    if (guard)
        guard->handlers.push_back(this);
}

ModalAnswerer::~ModalAnswerer() {
    if (guard)
        guard->handlers.erase(std::remove(guard->handlers.begin(), guard->handlers.end(), this),
                              guard->handlers.end());
}

InstallFolder::InstallFolder(const QString& config) {
    QString text = config;
    // An empty `config` means the sample config. If the sample cannot be opened, the ini file is
    // written empty.
    if (text.isEmpty()) {
        QFile sample(QStringLiteral(QCC_SAMPLE_CONFIG));
        if (sample.open(QIODevice::ReadOnly)) {
            text = QString::fromUtf8(sample.readAll());
        }
    }
    QFile ini(dir_.filePath(QStringLiteral("quivra-cc.ini")));
    if (ini.open(QIODevice::WriteOnly)) {
        ini.write(text.toUtf8());
    }
    QDir(dir_.path()).mkdir(QStringLiteral("Images"));
    QDir(dir_.path()).mkdir(QStringLiteral("Profiles"));
    // The orientation view's textures, built beside the test programs: without them its start
    // would stop at the loader's "File not found" messages.
    const QDir built(QCoreApplication::applicationDirPath());
    for (const QString& texture :
         built.entryList({QStringLiteral("Textures_*.tga")}, QDir::Files)) {
        QFile::copy(built.filePath(texture), dir_.filePath(texture));
    }
}

QString ConfigWithReadSettings(int count, int intervalMs) {
    // The first argument fills %1, so ConfigWithReadSettings(3, 50) yields "Interval=50" and
    // "Count=3".
    return QStringLiteral("[Dest]\nVID=0x1209\nPID=0xA7B1\nFmwVer=01.02\nBootButton=1\n"
                          "[Source]\nVID=0x1209\nPID=0xA7B2\nFmwVer=01.02\nBootButton=1\n"
                          "[HID_Read]\nInterval=%1\nCount=%2\n")
        .arg(intervalMs)
        .arg(count);
}

RunningApp StartApp(TStartOptions options, const QString& config) {
    RunningApp running;
    running.folder = std::make_unique<InstallFolder>(config);
    options.ExecutablePath = running.folder->ExecutablePath();
    options.Simulate = true;
    // The single-instance channel only for a test that gives it a runtime folder of its own.
    options.SingleInstance = options.SingleInstance && !options.RuntimeFolder.isEmpty();
    // The GUI tests look at what the program shows and sends, not at the designed timing.
    if (options.Waits == TCoreWaits{}) {
        options.Waits = TCoreWaits::Short();
    }
    // They read back what went over the wire during a case: the whole log, unless a test sets
    // a bound of its own.
    if (options.SimWireLimit == TStartOptions{}.SimWireLimit) {
        options.SimWireLimit = 0;
    }
    if (!options.HotkeysFactory) {
        options.HotkeysFactory = [] {
            return platform::CreateNullGlobalHotkeys(QStringLiteral("not used by this test"));
        };
    }
    running.app = std::make_unique<TQuivraApp>(std::move(options));
    running.app->Start();
    // The failure is recorded, but the running app is still returned so the test can go on or
    // inspect it.
    if (TDmTrackCpl* core = running.app->Core(); core && !core->ErrMsg.isEmpty()) {
        ADD_FAILURE() << "the program recorded a fatal start-up error, which ends it 500 ms "
                         "later: "
                      << core->ErrMsg.toStdString();
    }
    return running;
}

LocaleScope::LocaleScope(const QLocale& locale) {
    QLocale::setDefault(locale);
}

LocaleScope::~LocaleScope() {
    // Removes and deletes every translator parented under qApp, then restores the Russian default
    // that main sets.
    for (QTranslator* t : qApp->findChildren<QTranslator*>()) {
        QCoreApplication::removeTranslator(t);
        delete t;
    }
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
}

QString SaveScreenshot(QWidget& widget, const QString& name) {
    const QString folder = QStringLiteral(QCC_ARTIFACT_DIR);
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    // An empty string tells the caller the PNG could not be written.
    return widget.grab().save(path, "PNG") ? path : QString();
}

} // namespace guitest
