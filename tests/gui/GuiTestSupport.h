#pragma once
// Helpers of the GUI tests: bounded waits that keep the event loop running, a guard that closes
// the modal windows no test expects and one that answers those a test expects, the whole
// program started in-process against the simulated devices, and screenshots saved as test
// artifacts.

#include "platform/hotkeys/GlobalHotkeys.h"
#include "ui/app/QuivraApp.h"

#include <QDir>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>

class QWidget;

namespace guitest {

// A global-key service that accepts every registration and remembers it; Fire(id) is what the
// desktop or the X server would deliver for that key.
class RecordingHotkeys : public platform::GlobalHotkeys {
public:
    bool Register(int id, uint16_t shortcut) override {
        keys[id] = shortcut;
        return true;
    }
    void Unregister(int id) override { keys.erase(id); }
    bool IsRegistered(int id) const override { return keys.count(id) != 0; }
    bool PassOn(int) override { return false; }
    QString backendName() const override { return QStringLiteral("recording"); }
    void Fire(int id) { emit activated(id); }
    std::map<int, uint16_t> keys; // id (1-5) -> registered shortcut
};

// Runs the event loop until `done` holds or `timeoutMs` passed; returns `done()`.
bool WaitFor(const std::function<bool()>& done, int timeoutMs = 5000);
// Runs the event loop for `ms`.
void Pump(int ms);

// Watches the windows that open while the tests run. A modal window that no test expects (no
// ExpectModals or ModalAnswerer lives) is closed as soon as it shows and fails the running test
// with its title and texts: no test can wait for a person. The tests' entry points install it.
void InstallModalGuard();

// While it lives, modal windows that open are the test's to answer; the guard leaves them alone.
class ExpectModals {
public:
    ExpectModals();
    ~ExpectModals();
    ExpectModals(const ExpectModals&) = delete;
    ExpectModals& operator=(const ExpectModals&) = delete;
};

// While it lives, every modal dialog that opens is answered with its default button once its
// modal loop runs; the texts of the message boxes it answered are kept. The one made last (or
// an ExpectModals made after it) decides.
class ModalAnswerer {
public:
    ModalAnswerer();
    ~ModalAnswerer();
    ModalAnswerer(const ModalAnswerer&) = delete;
    ModalAnswerer& operator=(const ModalAnswerer&) = delete;
    QStringList texts;
};

// The title and texts a modal window shows, as the guard reports them.
QString ModalTexts(const QWidget& window);

// A folder that looks like an installation: "<dir>/quivra-cc" (the executable path the core
// derives its configuration from), "<dir>/quivra-cc.ini" and the orientation view's textures.
class InstallFolder {
public:
    // `config` is the configuration text; empty: the sample configuration of the repository.
    explicit InstallFolder(const QString& config = {});
    QString ExecutablePath() const { return dir_.filePath(QStringLiteral("quivra-cc")); }
    QString Path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
};

// The program started in-process with the simulated devices and no single-instance check (unless
// `options` names a RuntimeFolder), with short device waits unless `options` names others.
// A program that recorded a fatal start-up error (it would show it and end 500 ms later) fails
// the test: tests start it with a usable configuration unless they are about that error, and
// those build TQuivraApp themselves.
struct RunningApp {
    std::unique_ptr<InstallFolder> folder;
    std::unique_ptr<TQuivraApp> app;
};
RunningApp StartApp(TStartOptions options = {}, const QString& config = {});

// The sample configuration with other parameter-read settings (attempts, pause in ms).
QString ConfigWithReadSettings(int count, int intervalMs);

// While it lives the default locale is `locale`, so a program started meanwhile speaks its
// language; at its end every translator the application holds is removed and the tests' Russian
// default locale comes back. Declare it before the RunningApp it covers.
class LocaleScope {
public:
    explicit LocaleScope(const QLocale& locale);
    ~LocaleScope();
    LocaleScope(const LocaleScope&) = delete;
    LocaleScope& operator=(const LocaleScope&) = delete;
};

// Saves `widget`'s picture as <build>/gui-artifacts/<name>.png; returns the path (empty on
// failure).
QString SaveScreenshot(class QWidget& widget, const QString& name);

} // namespace guitest
