/*
 * Manages the program's XDG autostart entry. It builds entry paths under the config home and
 * escapes the executable path into an Exec line. Entries are written atomically, and any entry
 * under the older value name is removed. SetAutoRun and MigrateAutoRun clear lastError_ on entry;
 * WriteEntry and Remove fill it when they fail.
 */
#include "Autostart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

namespace platform {

namespace {

QString DefaultConfigHome() {
    QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored, and ~/.config is used instead.
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg)) {
        return xdg;
    }
    return QDir::homePath() + QStringLiteral("/.config");
}

} // namespace

Autostart::Autostart(QString configHome)
    : configHome_(configHome.isEmpty() ? DefaultConfigHome() : std::move(configHome)) {}

QString Autostart::EntryPath(const QString& name) const {
    return configHome_ + QStringLiteral("/autostart/") + name + QStringLiteral(".desktop");
}

QString Autostart::EntryPath() const {
    return EntryPath(QString::fromLatin1(kEntryId));
}

bool Autostart::IsAutoRun(const QString& valueName) const {
    // Either name counts; a directory with that name does not.
    return QFileInfo(EntryPath()).isFile() || QFileInfo(EntryPath(valueName)).isFile();
}

bool Autostart::CanExec(const QString& executablePath) {
    for (const QChar c : executablePath) {
        // Any other character of category Cc, such as escape (0x1b), makes the path unusable.
        if (c.category() == QChar::Other_Control && c != u'\n' && c != u'\t' && c != u'\r') {
            return false;
        }
    }
    return true;
}

QString Autostart::ExecLine(const QString& executablePath) {
    if (!CanExec(executablePath)) {
        return {};
    }
    // Inside double quotes the format wants ", `, $ and \ escaped with a backslash; a literal %
    // is written %%. The value as a whole is a string, whose own escaping doubles each
    // backslash once more and writes line feed, tab and carriage return as \n, \t, \r, so
    // the entry keeps one line per key.
    QString quoted;
    // Example: /opt/a"b%c becomes /opt/a\"b%%c in this loop.
    for (const QChar c : executablePath) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') {
            quoted += u'\\';
        }
        if (c == u'%') {
            quoted += u'%';
        }
        quoted += c;
    }
    // Backslashes are doubled before \n, \t and \r are written, or those new backslashes would be
    // doubled too. The example becomes /opt/a\\"b%%c, and the Exec value is "/opt/a\\"b%%c" -TRAY.
    quoted.replace(u'\\', QStringLiteral("\\\\"));
    quoted.replace(u'\n', QStringLiteral("\\n"));
    quoted.replace(u'\t', QStringLiteral("\\t"));
    quoted.replace(u'\r', QStringLiteral("\\r"));
    return u'"' + quoted + QStringLiteral("\" -TRAY");
}

bool Autostart::SetAutoRun(const QString& valueName, bool enable, const QString& executablePath) {
    lastError_.clear();
    const QString old = EntryPath(valueName);
    if (!enable) {
        // Remove succeeds on a missing file, so disabling an absent entry returns true. When
        // valueName is the id itself, the second removal is skipped. If the first removal fails,
        // the old entry is left in place.
        return Remove(EntryPath()) && (old == EntryPath() || Remove(old));
    }
    // Checked here because ExecLine would otherwise return an empty value.
    if (!CanExec(executablePath)) {
        lastError_ = QStringLiteral("%1: the program's path holds a control character that an "
                                    "autostart entry cannot carry")
                         .arg(EntryPath());
        return false;
    }
    // The old-name entry is removed only after this entry has been written.
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=Quivra Control Center\n"
                                         "Exec=%1\n"
                                         "Terminal=false\n"
                                         "X-GNOME-Autostart-enabled=true\n")
                              .arg(ExecLine(executablePath));
    // Two entries would start the program twice at login.
    return WriteEntry(EntryPath(), entry.toUtf8()) && (old == EntryPath() || Remove(old));
}

bool Autostart::MigrateAutoRun(const QString& valueName, const QString& executablePath) {
    lastError_.clear();
    const QString old = EntryPath(valueName);
    // Nothing to move: the names coincide, or no old entry exists.
    if (old == EntryPath() || !QFileInfo(old).isFile()) {
        return true;
    }
    // An entry already under the id wins; the old one is only removed below.
    if (!QFileInfo(EntryPath()).isFile()) {
        QFile file(old);
        if (!file.open(QIODevice::ReadOnly)) {
            lastError_ = QStringLiteral("%1: %2").arg(old, file.errorString());
            return false;
        }
        const QByteArray text = file.readAll();
        // With the multiline option, ^ matches at every line start, so any line beginning "Exec="
        // counts. The old bytes are then copied unchanged.
        static const QRegularExpression exec(QStringLiteral("^Exec="),
                                             QRegularExpression::MultilineOption);
        if (QString::fromUtf8(text).contains(exec)) {
            if (!WriteEntry(EntryPath(), text)) {
                return false;
            }
        } else if (!SetAutoRun(QString::fromLatin1(kEntryId), true, executablePath)) {
            return false;
        }
    }
    // Reached only once the new entry is in place; each earlier failure returns first and keeps
    // the old entry.
    return Remove(old);
}

bool Autostart::WriteEntry(const QString& path, const QByteArray& text) {
    // Creates the autostart folder and any missing parents.
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        lastError_ = QStringLiteral("%1: cannot create the folder").arg(path);
        return false;
    }
    // QSaveFile writes to a temporary file and renames it on commit, so an existing entry stays
    // intact if writing fails.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        lastError_ = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    file.write(text);
    if (!file.commit()) {
        lastError_ = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

bool Autostart::Remove(const QString& path) {
    QFile file(path);
    // A missing file counts as removed.
    if (file.exists() && !file.remove()) {
        lastError_ = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace platform
