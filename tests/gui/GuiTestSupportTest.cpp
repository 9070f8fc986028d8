// The GUI tests' own guard: a modal window no test expects is closed at once and fails the
// running test with its texts (so no test waits for a person), while a test that declares its
// dialogs answers them itself.
#include "GuiTestSupport.h"

#include "core/CplData.h"
#include "platform/hotkeys/null/NullGlobalHotkeys.h"
#include "ui/app/CplMain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QVBoxLayout>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>

namespace {

using guitest::WaitFor;

struct UnexpectedCase {
    const char* name;
    std::function<void()> open; // returns once the window is gone
};

TEST(ModalGuard, AnUnexpectedModalWindowIsClosedAndFailsTheTestWithItsText) {
    const UnexpectedCase cases[] = {
        {"message box",
         [] {
             QMessageBox box(QMessageBox::Information, QStringLiteral("Заголовок"),
                             QStringLiteral("Окно, которого никто не ждал"), QMessageBox::Ok);
             box.exec();
         }},
        {"dialog of labels",
         [] {
             QDialog dialog;
             dialog.setWindowTitle(QStringLiteral("Заголовок"));
             auto* layout = new QVBoxLayout(&dialog);
             layout->addWidget(new QLabel(QStringLiteral("Окно, которого никто не ждал")));
             dialog.exec();
         }},
        {"window shown modal",
         [] {
             QWidget window;
             window.setWindowTitle(QStringLiteral("Заголовок"));
             auto* layout = new QVBoxLayout(&window);
             layout->addWidget(new QLabel(QStringLiteral("Окно, которого никто не ждал")));
             window.setWindowModality(Qt::ApplicationModal);
             window.show();
             EXPECT_TRUE(WaitFor([&] { return !window.isVisible(); }, 20000));
         }},
    };
    for (const UnexpectedCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NONFATAL_FAILURE(c.open(), "\"Заголовок\" | Окно, которого никто не ждал");
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

// The program as a test once started it by mistake: "debug" as the only argument names a
// configuration file that does not exist, so the core shows its error 500 ms later and waits for
// an answer. The guard closes the message and the test fails with its text.
TEST(ModalGuard, TheMissingConfigurationMessageFailsInsteadOfWaiting) {
    guitest::InstallFolder folder;
    TStartOptions options;
    options.ExecutablePath = folder.ExecutablePath();
    options.Arguments = {QStringLiteral("debug")};
    options.Simulate = true;
    options.SingleInstance = false;
    options.HotkeysFactory = [] {
        return platform::CreateNullGlobalHotkeys(QStringLiteral("not used by this test"));
    };
    TQuivraApp app(std::move(options));
    EXPECT_NONFATAL_FAILURE(
        {
            app.Start();
            // The error's message ends the program: its main window closes once it is answered.
            EXPECT_TRUE(WaitFor([&] { return app.MainWindow()->Closed(); }, 60000));
        },
        "Конфигурационный файл не найден!");
}

// StartApp fails a test whose program recorded a fatal start-up error at once, without waiting
// for the 500 ms timer that shows it.
TEST(ModalGuard, StartAppFailsOnAFatalStartUpError) {
    testing::TestPartResultArray failures;
    {
        testing::ScopedFakeTestPartResultReporter reporter(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        TStartOptions options;
        options.Arguments = {QStringLiteral("debug")};
        guitest::RunningApp running = guitest::StartApp(std::move(options));
        EXPECT_NE(running.app->Core()->ErrMsg, QString());
    }
    bool reported = false;
    for (int i = 0; i < failures.size(); ++i) {
        const std::string message = failures.GetTestPartResult(i).message();
        reported =
            reported || (message.find("fatal start-up error") != std::string::npos &&
                         message.find("Конфигурационный файл не найден!") != std::string::npos);
    }
    EXPECT_TRUE(reported);
}

TEST(ModalGuard, ADeclaredModalIsLeftToTheTest) {
    guitest::ExpectModals expected;
    QMessageBox box(QMessageBox::Question, QStringLiteral("Заголовок"), QStringLiteral("Да?"),
                    QMessageBox::Yes | QMessageBox::No);
    QString seen;
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(WaitFor([&] { return QApplication::activeModalWidget() == &box; }));
        seen = box.text();
        box.button(QMessageBox::No)->click();
    });
    EXPECT_EQ(box.exec(), QMessageBox::No); // answered by the test, not closed by the guard
    EXPECT_EQ(seen, QStringLiteral("Да?"));
}

TEST(ModalGuard, AnAnswererAnswersEachBoxAndKeepsItsText) {
    guitest::ModalAnswerer answerer;
    for (const QString& text : {QStringLiteral("Первое"), QStringLiteral("Второе")}) {
        QMessageBox box(QMessageBox::Information, QStringLiteral("Заголовок"), text,
                        QMessageBox::Ok | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Ok);
        box.exec();
        EXPECT_FALSE(box.isVisible());
    }
    EXPECT_EQ(answerer.texts, (QStringList{QStringLiteral("Первое"), QStringLiteral("Второе")}));
}

} // namespace
