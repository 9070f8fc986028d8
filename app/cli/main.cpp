// quivractl: the control centre's command set from the command line.
#include "CliCommands.h"
#include "CliOptions.h"
#include "CliOutput.h"

#include "core/Utf8Locale.h"
#include "lang/ProgramCatalogue.h"
#include "version/Version.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
    core::PreferUtf8CLocale(); // before Qt reads the locale
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quivractl"));
    lang::InstallProgramCatalogue(); // the window's language rule and texts

    const QStringList arguments = QCoreApplication::arguments().mid(1);
    // Help and version are looked for anywhere among the arguments, before any parsing, so they
    // answer even beside options that would be refused; help wins over version.
    if (arguments.contains(QLatin1String("help")) || arguments.contains(QLatin1String("--help")) ||
        arguments.contains(QLatin1String("-h"))) {
        cli::Out(cli::UsageText());
        return cli::kExitOk;
    }
    if (arguments.contains(QLatin1String("--version"))) {
        cli::Out(QStringLiteral("quivractl %1\n").arg(QLatin1String(version::kVersion)));
        return cli::kExitOk;
    }
    cli::Options options;
    QString error;
    // A parsing or command-check failure prints its single line on stderr and exits with the usage
    // status, and Run is never reached.
    if (!cli::ParseOptions(arguments, options, error) || !cli::CheckCommand(options, error)) {
        cli::Tell(error);
        return cli::kExitUsage;
    }
    return cli::Run(options);
}
