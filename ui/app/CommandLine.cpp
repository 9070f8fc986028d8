// What the program's command line and its environment say before anything starts: the options
// the program refuses, whether a display is there, and the options of a start.
#include "ui/app/QuivraApp.h"

#include <QCoreApplication>
#include <QDebug>

#include <algorithm>

namespace {

bool IsDebugWord(const QString& word) {
    return word.compare(QLatin1String("DEBUG"), Qt::CaseInsensitive) == 0;
}

// The core reads its command line as designed: the first word is the configuration unless it
// begins with "-", and "DEBUG" anywhere switches the log on. `typed` is what the user typed,
// `ours` our own option words in typed order (their values left out) and `theirs` every other
// word in typed order. Without options of ours the core gets the line as typed. With them,
// CONFIG and DEBUG may stand in any order: a "DEBUG" is always the switch, the first other
// word is the configuration unless it begins with "-", and the core gets that word first, or
// an option of ours first when there is none (so it takes its default configuration).
QStringList CoreArguments(const QStringList& typed, const QStringList& ours,
                          const QStringList& theirs) {
    if (ours.isEmpty()) {
        return typed;
    }
    QStringList arguments = theirs;
    const auto config = std::find_if(arguments.cbegin(), arguments.cend(),
                                     [](const QString& word) { return !IsDebugWord(word); });
    if (config != arguments.cend() && !config->startsWith(QLatin1Char('-'))) {
        arguments.move(config - arguments.cbegin(), 0);
    } else {
        arguments.prepend(ours.front());
    }
    return arguments;
}

} // namespace

TOptionCheck CheckProgramOptions(const QStringList& arguments) {
    static const QStringList withValue = {QStringLiteral("--sim-state"),
                                          QStringLiteral("--command")};
    static const QStringList plain = {QStringLiteral("--simulate"), QStringLiteral("--help"),
                                      QStringLiteral("--version")};
    TOptionCheck check;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& word = arguments.at(i);
        if (!word.startsWith(QLatin1String("--"))) {
            continue;
        }
        if (withValue.contains(word)) {
            ++i; // its value, whatever it looks like
        } else if (word == QLatin1String("--version")) {
            check.outcome = TOptionCheck::Outcome::Version;
        } else if (!plain.contains(word) && !word.startsWith(QLatin1String("--command="))) {
            return {TOptionCheck::Outcome::Refused, word};
        }
    }
    return check;
}

bool HaveGraphicalSession(const QProcessEnvironment& environment) {
    const QString platform = environment.value(QStringLiteral("QT_QPA_PLATFORM")).trimmed();
    // Qt takes the first of a list ("wayland;xcb") that loads.
    const QString first = platform.section(QLatin1Char(';'), 0, 0).section(QLatin1Char(':'), 0, 0);
    if (!first.isEmpty() && first != QLatin1String("xcb") &&
        !first.startsWith(QLatin1String("wayland"))) {
        return true; // offscreen, vnc, eglfs ...: no display server needed
    }
    return !environment.value(QStringLiteral("DISPLAY")).isEmpty() ||
           !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty();
}

TStartOptions TStartOptions::FromProcess() {
    return FromArguments(QCoreApplication::applicationFilePath(),
                         QCoreApplication::arguments().mid(1));
}

TStartOptions TStartOptions::FromArguments(const QString& executablePath,
                                           const QStringList& arguments) {
    TStartOptions options;
    options.ExecutablePath = executablePath;
    // "--simulate" and "--sim-state FILE" (the last one wins) wherever they stand; the file is
    // never shown to the core, which would take it for the configuration.
    QStringList ours, theirs;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& word = arguments.at(i);
        if (word == QLatin1String("--simulate")) {
            options.Simulate = true;
            ours << word;
        } else if (word == QLatin1String("--sim-state")) {
            if (i + 1 < arguments.size()) {
                options.SimStateFile = arguments.at(++i);
            } else {
                qWarning().noquote() << "--sim-state wants a file name; no state file is kept";
            }
            ours << word;
        } else {
            theirs << word;
        }
    }
    options.Arguments = CoreArguments(arguments, ours, theirs);
    return options;
}
