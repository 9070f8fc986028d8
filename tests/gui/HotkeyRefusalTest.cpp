// A key the desktop refuses to register is reported once per refusal, however often the start
// and the master switch apply the bindings again; a refusal that changes, or a key that is
// refused again after it was registered, is reported anew.
#include "GuiTestSupport.h"

#include "core/CplData.h"
#include "ui/app/ApplicationHotKey.h"
#include "ui/app/CplMain.h"
#include "ui/app/GuiView.h"
#include "ui/pages/PageAbout.h"

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

// Refuses the keys in `refused`, registers every other one.
class RefusingHotkeys : public platform::GlobalHotkeys {
public:
    explicit RefusingHotkeys(std::set<uint16_t>* refused) : refused_(refused) {}
    bool Register(int id, uint16_t shortcut) override {
        if (refused_->count(shortcut) != 0) {
            lastError_ =
                QStringLiteral("shortcut %1 is taken by another application").arg(shortcut);
            return false;
        }
        keys_.insert(id);
        return true;
    }
    void Unregister(int id) override { keys_.erase(id); }
    bool IsRegistered(int id) const override { return keys_.count(id) != 0; }
    bool PassOn(int) override { return false; }
    QString backendName() const override { return QStringLiteral("test"); }

private:
    std::set<uint16_t>* refused_;
    std::set<int> keys_;
};

qsizetype Count(const QStringList& lines, const QString& text) {
    return std::count_if(lines.cbegin(), lines.cend(),
                         [&text](const QString& line) { return line.contains(text); });
}

TEST(HotkeyRefusal, EachRefusalIsReportedOnce) {
    guitest::InstallFolder folder;
    // Slot 1 on F8 (refused), slot 2 on F9 (registered).
    QFile profile(folder.Path() + QStringLiteral("/Profiles/Default.ini"));
    ASSERT_TRUE(profile.open(QIODevice::WriteOnly));
    profile.write(
        "[Hotkey1]\nInputType=Keyboard\nKey=119\n[Hotkey2]\nInputType=Keyboard\nKey=120\n");
    profile.close();
    std::set<uint16_t> refused{119};
    TStartOptions options;
    options.ExecutablePath = folder.ExecutablePath();
    options.Simulate = true;
    options.SingleInstance = false;
    options.Waits = TCoreWaits::Short();
    options.HotkeysFactory = [&refused] { return std::make_unique<RefusingHotkeys>(&refused); };
    guitest::ModalAnswerer boxes;
    TQuivraApp app(std::move(options));
    ASSERT_EQ(app.Start(), TQuivraApp::StartResult::Running);
    TDmTrackCpl& core = *app.Core();
    const QStringList& log = app.View()->About()->LogLines();
    const QString f8 = QStringLiteral("JvApplicationHotKey1: hotkey 119 not registered");
    EXPECT_EQ(Count(log, f8), 1) << log.join(QLatin1Char('\n')).toStdString();

    // The master switch applies the bindings again: the same refusal is not repeated.
    for (int i = 0; i < 3; ++i) {
        core.SetActiveButtons(true);
        EXPECT_TRUE(app.MainWindow()->JvApplicationHotKey2->Registered());
        core.SetActiveButtons(false);
    }
    EXPECT_EQ(Count(log, f8), 1) << log.join(QLatin1Char('\n')).toStdString();

    // Registered once, refused again: that is news.
    refused.clear();
    core.SetActiveButtons(true);
    ASSERT_TRUE(app.MainWindow()->JvApplicationHotKey1->Registered());
    core.SetActiveButtons(false);
    refused.insert(119);
    core.SetActiveButtons(true);
    EXPECT_FALSE(app.MainWindow()->JvApplicationHotKey1->Registered());
    EXPECT_EQ(Count(log, f8), 2) << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(QLatin1Char('|')).toStdString();
}

} // namespace
