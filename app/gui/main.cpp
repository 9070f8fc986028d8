// quivra-cc: the Quivra Control Center. "--simulate" runs it against the simulated devices and
// shows the simulator's panel, "--sim-state FILE" keeps their state in FILE (as quivractl does);
// every other argument goes to the core (configuration file path, "DEBUG").
// "--command NAME" instead asks the running program to carry out a command and ends; "--help"
// lists the commands.
#include "platform/dbus/ProgramBus.h"
#include "ui/app/QuivraApp.h"
#include "ui/app/RemoteCommand.h"

#include <QApplication>
#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const TRemoteRequest request = ParseRemoteRequest(arguments);
    if (request.mode != TRemoteRequest::Mode::Run) {
        // No window and no display needed: a shortcut may run this from anywhere.
        QCoreApplication app(argc, argv);
        return RunRemoteRequest(request, QCoreApplication::applicationFilePath(), QString(), stdout,
                                stderr);
    }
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
