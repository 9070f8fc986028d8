#pragma once
// Starting the program with the desktop session: an XDG autostart entry whose Exec line runs the
// executable with " -TRAY". The entry is named after the program's desktop entry id
// (<config home>/autostart/org.example.quivra.ControlCenter.desktop): a desktop names the
// process's scope after that file, and its portal knows the program by that name. An entry
// under the program's older value name ("noxQuivraCPL") still counts as on, and is moved to the
// id's name. The config home is $XDG_CONFIG_HOME, or ~/.config when that is unset or not
// absolute.

#include <QString>

namespace platform {

class Autostart {
public:
    // `configHome` empty: the user's config home as above (tests pass a folder of their own).
    explicit Autostart(QString configHome = {});

    // The desktop entry id the written entry is named after.
    static constexpr char kEntryId[] = "org.example.quivra.ControlCenter";

    // Path of the entry named `name` ("noxQuivraCPL" -> .../autostart/noxQuivraCPL.desktop).
    QString EntryPath(const QString& name) const;
    // Path of the entry this class writes: EntryPath(kEntryId).
    QString EntryPath() const;

    // True when the entry under the id or the one under `valueName` exists. Any failure reads
    // as false.
    bool IsAutoRun(const QString& valueName) const;

    // Enabling writes the entry under the id (creating the autostart folder when needed) and
    // removes the one under `valueName`; disabling removes both. Returns false, with the reason
    // in lastError(), when a file cannot be written or removed, or when enabling with a path
    // that CanExec refuses; nothing is left half-written (the entry is replaced atomically).
    bool SetAutoRun(const QString& valueName, bool enable, const QString& executablePath);

    // Moves an entry under `valueName` to the id's name, keeping its text (the program it runs
    // and anything the user changed there); an old entry with no Exec line gets a new entry
    // for `executablePath`. An entry under the id already there wins and the old one goes.
    // True when there was nothing to move or it moved; false with lastError() otherwise (the
    // old entry is then kept).
    bool MigrateAutoRun(const QString& valueName, const QString& executablePath);

    QString lastError() const { return lastError_; }

    // The Exec value for `executablePath` + " -TRAY": the path in double quotes with the
    // characters the desktop-entry format reserves escaped, then escaped as a string value
    // (backslash doubled; line feed, tab, carriage return as \n, \t, \r). Empty when CanExec
    // refuses the path.
    static QString ExecLine(const QString& executablePath);

    // False when the path holds a control character other than line feed, tab and carriage
    // return: a desktop entry's strings have no way to write those.
    static bool CanExec(const QString& executablePath);

private:
    bool WriteEntry(const QString& path, const QByteArray& text);
    bool Remove(const QString& path);

    QString configHome_;
    QString lastError_;
};

} // namespace platform
