// Starts the program in this process with the simulated devices and saves pictures of its
// windows into the folder given on the command line: the splash, the main window on each of its
// four pages, the bindings capture dialog and the save question. The locale and the scale are
// the environment's (LANG, QT_SCALE_FACTOR), so one run shows one language at one scale.
//
// The program runs from a scratch copy of the build folder's configuration, language folders and
// textures, with scratch configuration and runtime folders: nothing of the user's changes.
#include "core/CplData.h"
#include "ui/app/CplMain.h"
#include "ui/app/GuiView.h"
#include "ui/app/QuivraApp.h"
#include "ui/app/Splash.h"
#include "ui/dialogs/NewBtnDlg.h"
#include "ui/dialogs/QueryDialogs.h"
#include "ui/pages/PageButtons.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <cstdlib>
#include <functional>

namespace {

QTextStream& Out() {
    static QTextStream out(stdout);
    return out;
}

// Copies the files the program reads beside its executable (configuration, language folders,
// textures) from `from` into `to`.
bool CopyProgramData(const QDir& from, const QDir& to) {
    if (!QFile::copy(from.filePath(QStringLiteral("quivra-cc.ini")),
                     to.filePath(QStringLiteral("quivra-cc.ini"))))
        return false;
    for (const QString& texture : from.entryList({QStringLiteral("Textures_*.tga")}, QDir::Files))
        QFile::copy(from.filePath(texture), to.filePath(texture));
    QDirIterator images(from.filePath(QStringLiteral("Images")), QDir::Files,
                        QDirIterator::Subdirectories);
    while (images.hasNext()) {
        const QString file = images.next();
        const QString target = to.filePath(from.relativeFilePath(file));
        if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::copy(file, target))
            return false;
    }
    return QDir(to.path()).mkpath(QStringLiteral("Profiles"));
}

// Lets the windows paint before a picture is taken.
void Settle(int ms = 200) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char** argv) {
    ::setenv("QUIVRA_NO_REAL_HID", "1", 1);
    QTemporaryDir runtime;
    QTemporaryDir config;
    ::setenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit().constData(), 1);
    ::setenv("XDG_CONFIG_HOME", config.path().toLocal8Bit().constData(), 1);
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        QTextStream(stderr) << "usage: qcc_screenshots <output folder>\n";
        return 2;
    }
    const QDir out(args.at(1));
    QTemporaryDir install;
    if (!QDir().mkpath(out.path()) ||
        !CopyProgramData(QDir(QCoreApplication::applicationDirPath()), QDir(install.path()))) {
        QTextStream(stderr) << "qcc_screenshots: cannot prepare " << out.path() << " or "
                            << install.path() << "\n";
        return 1;
    }

    TStartOptions options;
    options.ExecutablePath = QDir(install.path()).filePath(QStringLiteral("quivra-cc"));
    options.Simulate = true;
    options.SingleInstance = false;
    TQuivraApp program(std::move(options));
    if (program.Start() != TQuivraApp::StartResult::Running) {
        QTextStream(stderr) << "qcc_screenshots: the program did not start\n";
        return 1;
    }
    bool ok = true;
    const auto save = [&](QWidget& widget, const char* name) {
        const QString path = out.filePath(QString::fromLatin1(name) + QStringLiteral(".png"));
        const QPixmap picture = widget.grab();
        if (!picture.save(path, "PNG")) {
            QTextStream(stderr) << "cannot write " << path << "\n";
            ok = false;
            return;
        }
        Out() << path << " " << picture.width() << "x" << picture.height() << "\n";
    };

    TfmnoxSplash& splash = *program.Splash();
    splash.SplashLogMessage(60);
    save(splash, "splash");

    TfmnoxQuivraCplMain& main = *program.MainWindow();
    main.ShowApplication();
    const std::pair<std::function<void()>, const char*> pages[] = {
        {[&] { main.JvImageHotkeyClick(); }, "page_bindings"},
        {[&] { main.JvImageTrackClick(); }, "page_indicator"},
        {[&] { main.JvImageSetsClick(); }, "page_parameters"},
        {[&] { main.JvImageAboutClick(); }, "page_service"}};
    for (const auto& [click, name] : pages) {
        click();
        Settle();
        save(main, name);
    }

    // The capture dialog as "Назначить" opens it (not modal here, so it can be photographed).
    main.JvImageHotkeyClick();
    if (TfmNewBtnDlg* capture = program.View()->Buttons()->Dialog()) {
        capture->show();
        Settle();
        save(*capture, "bindings_capture");
        capture->hide();
    }

    // The save question as a changed profile asks it; it is answered "cancel" once photographed.
    if (TfmnoxSaveQuery2b* question = program.View()->SaveQuery2b()) {
        QTimer::singleShot(400, question, [&] {
            save(*question, "save_question");
            question->BtnCancelClick();
        });
        program.Core()->SetProfileChanged(true);
        program.Core()->SaveProfile(true, QStringLiteral("screenshots"));
        program.Core()->SetProfileChanged(false);
    }
    main.TrayExitExecute();
    return ok ? 0 : 1;
}
