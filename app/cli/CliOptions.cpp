/*
 * Turns quivractl's argument list into Options in one left-to-right pass: options are recognised
 * before or after the command, the first other word becomes the command and each later one joins
 * its arguments. Options that carry a value take the next word whatever it is. --config is then
 * checked and rewritten by ConfigArgument so the core cannot take it for an option or its log
 * switch, and --sim-report-length is range checked, while the command's own arguments are left to
 * CheckCommand.
 */
#include "CliOptions.h"

#include "CliOutput.h"

#include <QFileInfo>

namespace cli {

// E.g. "-x.conf" becomes "./-x.conf" and "debug" becomes "./debug"; "/tmp/-x.conf" is absolute and
// "conf/-x.conf" does not begin with "-", so both stay as they are.
QString ConfigArgument(const QString& path) {
    // The core takes its first argument as the configuration unless it begins with "-", and
    // any argument "DEBUG" as the log switch: such a name is given with its folder.
    if (QFileInfo(path).isRelative() &&
        (path.startsWith(u'-') || path.compare(QLatin1String("DEBUG"), Qt::CaseInsensitive) == 0))
        return QStringLiteral("./") + path;
    return path;
}

bool ParseOptions(const QStringList& arguments, Options& o, QString& error) {
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        // Takes the next word as the value and advances i past it, so the loop does not read it
        // again; "--config --json" thus sets the configuration to "--json" (later "./--json").
        const auto value = [&](QString& out) {
            // At the end of the list the message names the option, e.g. a trailing "--sim-state".
            if (i + 1 >= arguments.size()) {
                error = CliText::tr("параметру %1 нужно значение").arg(a);
                return false;
            }
            out = arguments[++i];
            return true;
        };
        if (a == QLatin1String("--simulate")) {
            o.simulate = true;
        } else if (a == QLatin1String("--json")) {
            o.json = true;
        } else if (a == QLatin1String("--verbose") ||
                   a.compare(QLatin1String("DEBUG"), Qt::CaseInsensitive) == 0) {
            o.verbose = true; // "DEBUG" is quivra-cc's log switch: the same here, anywhere
        } else if (a == QLatin1String("--config")) {
            if (!value(o.config))
                return false;
            // An empty value is refused before the file check, which would let it through as a
            // path that does not exist.
            if (o.config.isEmpty()) {
                error = CliText::tr("--config: нужно имя файла");
                return false;
            }
            // A named pipe or a device would be refused by the reader, but only in the log.
            const QFileInfo info(o.config);
            // A path that does not exist passes; only an existing file that is not a regular file
            // is refused here.
            if (info.exists() && !info.isFile()) {
                error = CliText::tr("--config %1: это не обычный файл").arg(o.config);
                return false;
            }
            // The rewrite comes after the checks, so they see the path as typed.
            o.config = ConfigArgument(o.config);
        } else if (a == QLatin1String("--sim-state")) {
            if (!value(o.simState))
                return false;
        } else if (a == QLatin1String("--sim-report-length")) {
            QString text;
            if (!value(text))
                return false;
            bool ok = false;
            o.simReportLength = text.toInt(&ok);
            // "9", "257" and "12x" all fail, and the message quotes the text as typed; the default
            // 0 remains only when the option is absent.
            if (!ok || o.simReportLength < 10 || o.simReportLength > 256) {
                error =
                    CliText::tr("--sim-report-length: нужно число от 10 до 256, а не %1").arg(text);
                return false;
            }
        } else if (a.startsWith(QLatin1String("--")) && o.command.isEmpty()) {
            error = CliText::tr("неизвестный параметр %1").arg(a);
            return false;
        } else if (o.command.isEmpty()) {
            o.command = a;
        } else {
            o.args << a; // the command checks its own arguments (e.g. --raw, --keep)
        }
    }
    // An empty list, or one of options only, ends here.
    if (o.command.isEmpty()) {
        error = CliText::tr("не задана команда (справка: quivractl help)");
        return false;
    }
    return true;
}

QString UsageText() {
    // The option and command names stand first on their lines in every language (the manual
    // pages are checked against them).
    return CliText::tr(
        "использование: quivractl [параметры] КОМАНДА [АРГУМЕНТЫ]\n"
        "параметры:\n"
        "  --simulate               симулированные устройства вместо устройств системы\n"
        "  --sim-state ФАЙЛ         хранить память симулированных устройств в ФАЙЛЕ\n"
        "  --sim-report-length N    длина feature-отчёта симулированных устройств (10..256)\n"
        "  --config ФАЙЛ            файл конфигурации (по умолчанию свой, см. README)\n"
        "  --json                   данные в JSON\n"
        "  --verbose, DEBUG         диагностический журнал в stderr\n"
        "  --version                вывести версию и выйти\n"
        "команды:\n"
        "  list                     все HID-устройства, трекер и индикатор отмечены\n"
        "  status                   обе строки состояния и включён ли трекер (1: нет трекера)\n"
        "  params [--raw]           прочитать блок параметров (поля или байты 0-123 в hex)\n"
        "  set ИМЯ=ЗНАЧЕНИЕ...      записать параметры (как страница параметров)\n"
        "  on | off [--keep]        включить трекер; выключить с возвратом в центр\n"
        "                           (--keep: сохранить значение)\n"
        "  center | reset-center    установить или сбросить центр трекера\n"
        "  led blue|red|ir on|off   один светодиод индикатора; led off: все погасить\n"
        "  histogram [--count N]    значение(я) гистограммы трекера\n"
        "  clear-params             очистить параметры трекера\n"
        "  restart tracker|indicator\n"
        "  boot tracker|indicator --yes   перевести устройство в загрузчик\n"
        "  profiles list            профили: текущий (*), имя, приложение, автовключение\n"
        "  udev-rule                правило udev, дающее доступ к устройствам конфигурации\n"
        "код выхода: 0 успех, 1 устройство не найдено или обмен не удался, 2 ошибка вызова\n");
}

} // namespace cli
