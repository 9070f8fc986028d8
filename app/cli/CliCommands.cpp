/*
 * Turns a parsed command line into an exit status. CheckCommand vets the command name and the
 * shape of its arguments without touching any device. Run answers udev-rule by itself, lets a
 * running quivra-cc carry out the command when no controller factory is given and that path
 * returns a status, and otherwise starts a Session and hands it to Dispatch. Dispatch lets list
 * and profiles through before looking at the core's start-up error or boot mode, then routes each
 * remaining name to its command group, and Session::Finish receives the command's status.
 */
#include "CliCommands.h"

#include "CliDeviceCommands.h"
#include "CliOutput.h"
#include "CliParamCommands.h"
#include "CliProfileCommands.h"
#include "CliSession.h"
#include "CliThroughGui.h"
#include "UdevRule.h"

#include "core/CplData.h"
#include "lang/CoreTexts.h"

#include <QFileInfo>

#include <optional>

namespace cli {

namespace {

// The command table: each command's group (CliDeviceCommands.h, CliParamCommands.h,
// CliProfileCommands.h) carries it out on the started session.
int Dispatch(Session& s) {
    TDmTrackCpl& core = s.core();
    const QString& c = s.options().command;
    if (c == QLatin1String("list"))
        return List(s);
    if (c == QLatin1String("profiles"))
        return Profiles(s); // files only: no device needed
    // From here on every command needs a device, so a start-up error of the core refuses them all;
    // list and profiles above still run.
    if (!core.ErrMsg.isEmpty()) {
        // The exit timer shows the error unless the start-up was quicker than its 500 ms.
        if (!core.tmExit.isActive())
            return kExitFailed;
        // Stopping the timer leaves the message to Fail.
        core.tmExit.stop();
        return Fail(lang::CoreMessageText(core.ErrMsg));
    }
    // A device in boot mode refuses every command below with the core's boot message.
    if (core.YNQ_BOOT)
        return Fail(lang::CoreMessageText(core::kBootModeMessage));
    if (c == QLatin1String("status"))
        return Status(s);
    if (c == QLatin1String("params"))
        return Params(s);
    if (c == QLatin1String("set"))
        return Set(s);
    if (c == QLatin1String("led"))
        return Led(s);
    if (c == QLatin1String("histogram"))
        return Histogram(s);
    if (c == QLatin1String("on"))
        return On(s);
    if (c == QLatin1String("off"))
        return Off(s);
    if (c == QLatin1String("center"))
        return Center(s);
    if (c == QLatin1String("reset-center"))
        return ResetCenter(s);
    if (c == QLatin1String("clear-params"))
        return ClearParams(s);
    // restart is the last name tested: boot, and any name CheckCommand would refuse, falls through
    // to Boot.
    if (c == QLatin1String("restart"))
        return Restart(s);
    // boot
    return Boot(s);
}

} // namespace

bool CheckCommand(const Options& o, QString& error) {
    const QString& c = o.command;
    const QStringList& a = o.args;
    // Accepts an empty argument list; otherwise the message names the command and its first
    // surplus argument, e.g. "status x" names x.
    const auto noArgs = [&] {
        if (a.isEmpty())
            return true;
        error = CliText::tr("%1: лишний аргумент %2").arg(c, a.front());
        return false;
    };
    // udev-rule is checked here too, though Run answers it before any session starts.
    if (c == QLatin1String("list") || c == QLatin1String("status") || c == QLatin1String("on") ||
        c == QLatin1String("center") || c == QLatin1String("reset-center") ||
        c == QLatin1String("clear-params") || c == QLatin1String("udev-rule"))
        return noArgs();
    if (c == QLatin1String("profiles")) {
        if (a.size() == 1 && a[0] == QLatin1String("list"))
            return true;
        error = CliText::tr("profiles: нужно list");
        return false;
    }
    if (c == QLatin1String("params")) {
        // params and off take nothing or their one flag as the sole argument, so "off --keep
        // --keep" fails.
        if (a.isEmpty() || (a.size() == 1 && a[0] == QLatin1String("--raw")))
            return true;
        error = CliText::tr("params: допустим только --raw");
        return false;
    }
    if (c == QLatin1String("off")) {
        if (a.isEmpty() || (a.size() == 1 && a[0] == QLatin1String("--keep")))
            return true;
        error = CliText::tr("off: допустим только --keep");
        return false;
    }
    if (c == QLatin1String("set")) {
        // The assignments are parsed into a vector that is then dropped: only the parse's verdict
        // and message count here.
        std::vector<Assignment> assignments;
        return ParseAssignments(a, assignments, error);
    }
    if (c == QLatin1String("led")) {
        if (a.size() == 1 && a[0] == QLatin1String("off"))
            return true;
        const QStringList leds{QStringLiteral("blue"), QStringLiteral("red"), QStringLiteral("ir")};
        if (a.size() == 2 && leds.contains(a[0]) &&
            (a[1] == QLatin1String("on") || a[1] == QLatin1String("off")))
            return true;
        error = CliText::tr("led: нужно blue|red|ir on|off или off");
        return false;
    }
    if (c == QLatin1String("histogram")) {
        if (a.isEmpty())
            return true;
        bool ok = false;
        // n stays 0 unless the arguments are exactly --count and an integer, so "--count 0",
        // "--count x" and a third word all fail; "--count 20" gives n = 20, accepted.
        const int n = a.size() == 2 && a[0] == QLatin1String("--count") ? a[1].toInt(&ok) : 0;
        if (ok && n >= 1 && n <= 100000)
            return true;
        error = CliText::tr("histogram: допустим --count N (1..100000)");
        return false;
    }
    if (c == QLatin1String("restart")) {
        if (a.size() == 1 &&
            (a[0] == QLatin1String("tracker") || a[0] == QLatin1String("indicator")))
            return true;
        error = CliText::tr("restart: нужно tracker или indicator");
        return false;
    }
    if (c == QLatin1String("boot")) {
        // When the first word names a device, only the confirmation can be at fault, so "boot
        // tracker" gets the message asking for --yes.
        const bool device = !a.isEmpty() && (a[0] == QLatin1String("tracker") ||
                                             a[0] == QLatin1String("indicator"));
        if (device && a.size() == 2 && a[1] == QLatin1String("--yes"))
            return true;
        error = device ? CliText::tr("boot переводит устройство в загрузчик; подтвердите: --yes")
                       : CliText::tr("boot: нужно tracker или indicator и --yes");
        return false;
    }
    // quivra-cc takes its configuration as a bare word; here it needs its option.
    error = QFileInfo(c).isFile()
                ? CliText::tr("неизвестная команда %1 (файл конфигурации задаётся так: "
                              "--config %1)")
                      .arg(c)
                : CliText::tr("неизвестная команда %1 (справка: quivractl help)").arg(c);
    return false;
}

int Run(const Options& o, const ControllerFactory& devices) {
    // Answered before any device is opened or session started.
    if (o.command == QLatin1String("udev-rule"))
        return PrintUdevRule(o);
    // Without a factory the running quivra-cc may carry out the command; nullopt means it did not,
    // and the run goes on here.
    if (!devices) {
        if (const std::optional<int> status = RunThroughGui(o))
            return *status;
        NoteOwnSimulator(o);
    }
    Session session(o);
    // A failed start returns its own status; Dispatch and Finish are skipped.
    if (const int status = session.Start(devices); status != kExitOk)
        return status;
    return session.Finish(Dispatch(session));
}

} // namespace cli
