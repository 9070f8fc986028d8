// quivra-cc: the Quivra Control Center. "--simulate" runs it against the simulated devices and
// shows the simulator's panel, "--sim-state FILE" keeps their state in FILE (as quivractl does);
// every other argument goes to the core (configuration file path, "DEBUG").
// "--command NAME" instead asks the running program to carry out a command and ends; "--help"
// lists the commands; "--version" prints the version. Any other option beginning with "--" is
// refused (status 2), and without a display the program says so and ends (status 1).
#include "core/TerminalText.h"
#include "core/Utf8Locale.h"
#include "platform/dbus/ProgramBus.h"
#include "ui/app/QuivraApp.h"
#include "ui/app/RemoteCommand.h"

#include "version/Version.h"

#include <QApplication>
#include <QCoreApplication>
#include <QProcessEnvironment>

#include <cstdio>

namespace {

QtMessageHandler qtHandler = nullptr;

// The program's log lines carry texts from outside (file names, other programs' answers): they
// reach stderr with their control characters written out, never obeyed by a terminal.
void EscapedMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    const QString shown = core::TerminalText(message);
    if (qtHandler)
        qtHandler(type, context, shown);
    else
        std::fprintf(stderr, "%s\n", shown.toLocal8Bit().constData());
}

} // namespace

int main(int argc, char** argv) {
    core::PreferUtf8CLocale(); // before Qt reads the locale
    qtHandler = qInstallMessageHandler(&EscapedMessage);
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // Answered before anything starts or reaches a running instance.
    const TOptionCheck check = CheckProgramOptions(arguments);
    switch (check.outcome) {
    case TOptionCheck::Outcome::Refused:
        std::fprintf(stderr, "quivra-cc: unknown option %s (see quivra-cc --help)\n",
                     core::TerminalText(check.option).toLocal8Bit().constData());
        return kRemoteUsage;
    case TOptionCheck::Outcome::Version:
        std::printf("quivra-cc %s\n", version::kVersion);
        return 0;
    case TOptionCheck::Outcome::Start:
        break;
    }
    const TRemoteRequest request = ParseRemoteRequest(arguments);
    if (request.mode != TRemoteRequest::Mode::Run) {
        // No window and no display needed: a shortcut may run this from anywhere.
        QCoreApplication app(argc, argv);
        return RunRemoteRequest(request, QCoreApplication::applicationFilePath(), QString(), stdout,
                                stderr);
    }
    // Without a display Qt would abort; the tool needs none. (Qt's own "-platform NAME" may
    // choose one that needs no display.)
    if (!arguments.contains(QLatin1String("-platform")) &&
        !HaveGraphicalSession(QProcessEnvironment::systemEnvironment())) {
        std::fprintf(stderr, "quivra-cc: no graphical session found (neither DISPLAY nor "
                             "WAYLAND_DISPLAY is set); quivractl works without one\n");
        return 1;
    }
    // The X11 windows' class (WM_CLASS) whatever the executable is called; the desktop entry
    // names it.
    QCoreApplication::setApplicationName(QString::fromLatin1(kWindowClass));
    // Qt's tray and desktop theme ask for the session bus on their own: without one, nothing
    // may start a bus daemon that would outlive the program.
    platform::bus::PreventBusAutolaunch();
    QApplication app(argc, argv);
    TQuivraApp program(TStartOptions::FromProcess());
    switch (program.Start()) {
    case TQuivraApp::StartResult::SecondInstance:
    case TQuivraApp::StartResult::EndNow:
        return 0;
    case TQuivraApp::StartResult::Running:
        break;
    }
    return program.Exec();
}
