#pragma once
// The profile store: the current profile document, its unsaved-changes flag and the LED
// brightness it keeps. A profile is the INI file PathToProfiles + name + ".ini" with the
// sections Hotkey1 … Hotkey5 ("InputType", "Key"), OffValue ("Center") and BrightNess ("Blue",
// "Red", "IR"); every other section and key of the file (Common in particular) is kept as read
// and written back unchanged, in the file's own encoding.

#include "core/IniDocument.h"

#include <QString>

#include <memory>
#include <vector>

class TDmTrackCpl;

// One profile of the profiles folder as the profiles list and `quivractl profiles list` show it.
struct TProfileListEntry {
    QString Name;           // the file name without its last extension
    QString FilePath;       // the folder as given + the file name
    QString Application;    // Common/Application (empty when absent)
    bool AutoPower = false; // Common/AutoPower
};

class TProfileStore {
public:
    // The store fills the core's bindings and asks through its dialogs; `core` outlives it.
    explicit TProfileStore(TDmTrackCpl& core) : core_(core) {}
    TProfileStore(const TProfileStore&) = delete;
    TProfileStore& operator=(const TProfileStore&) = delete;

    // The current profile; absent before the first load. Bound to its file (FileName()).
    std::unique_ptr<core::IniDocument> CurrentProfile;
    // The brightness of a profile that names none, and of the program before it loads one.
    static constexpr int kDefaultBrightBlue = 255, kDefaultBrightRed = 255, kDefaultBrightIR = 125;
    // Kept as read, also outside 0…255: the LED commands send the low byte.
    int BrightLedBlue = kDefaultBrightBlue, BrightLedRed = kDefaultBrightRed,
        BrightLedIR = kDefaultBrightIR;

    enum class Led { Blue, Red, IR };
    // A new brightness from the indicator page's slider; the caller marks the profile changed.
    void SetBrightLed(Led led, int value);

    // Unsaved changes of the current profile. Writing only stores the flag.
    bool ProfileChanged() const { return FProfileChanged; }
    void SetProfileChanged(bool value) { FProfileChanged = value; }

    // The creation's defaults: no document, nothing changed, the default brightness. The core's
    // start runs it before it loads the first profile.
    void ResetToDefaults();

    // With a name: opens PathToProfiles + ProfileName + ".ini" as the current profile (a
    // missing file gives an empty document and creates nothing on disk). With an empty name:
    // re-reads the values of the document already open. Then copies the slots' InputType and
    // Key (Active recomputed, Action untouched), the off-mode (through the core's setter) and
    // the brightness into the core, and clears ProfileChanged. Writes no file.
    // A file that exists but cannot be read (no rights, too large, not a file) is shown with
    // its reason through core.ShowMessage; the profile then loads with the read defaults and
    // SaveProfile refuses to write over that file until a load reads it.
    void LoadProfile(const QString& ProfileName);

    // Writes pending changes (asking first when `Ask` and the profile is changed). Returns the
    // answer: 6 = written or nothing to write, 7 = not written and the profile reloaded from its
    // file, 2 = cancelled (also: no dialogs to ask with). `Caller` names the calling operation
    // and changes nothing.
    // A write that fails (folder cannot be made, no rights, disk full) shows the system's error
    // text naming the file through core.ShowMessage, keeps the values in the core and
    // ProfileChanged true, and returns 2, so callers that would go on to replace the profile
    // stop as they do on a cancel. The next save tries again.
    int SaveProfile(bool Ask, const QString& Caller);

    // The current profile's file name without folder and last extension; empty without one.
    QString GetCurrentProfileName() const;

    // Whether `filePath` (a listed profile's FilePath) is the current profile's file: the same
    // path, letter case included, or the same file reached by another spelling (a folder that
    // ignores case). On a case-sensitive file system Default.ini and default.ini are two
    // profiles, and only the one the current profile names is current.
    bool IsCurrentProfileFile(const QString& filePath) const;

    // The profiles of `folder` (a path ending in its delimiter, as PathToProfiles): every file
    // ending in ".ini" (in lower case, as profiles are opened) directly in it, sorted by name
    // ignoring case. A file
    // that cannot be read is listed with an empty Application and AutoPower off. A missing
    // folder gives an empty list.
    static std::vector<TProfileListEntry> ListProfiles(const QString& folder);

    // Writes the read defaults of the bindings (no device, key 0), the off-mode (return to
    // centre) and the brightness (255, 255, 125) into `doc`; every other entry stays.
    static void WriteReadDefaults(core::IniDocument& doc);

    // Resets the bindings, off-mode and brightness of the profile `ProfileName` to the read
    // defaults in its file. For the current profile the core takes the values too (pending
    // edits of its document are written with it). Returns false after showing why through
    // core.ShowMessage when the file cannot be read or written; nothing is changed then.
    bool ResetProfileValues(const QString& ProfileName);

    // Writes a new profile `ProfileName` from the current profile: its document (every section
    // it holds, Common included) with the core's current bindings, off-mode and brightness,
    // in the document's encoding. Works whether or not the current profile has a file yet.
    // Never replaces an existing file. Returns false with the reason in `reason` (the system's
    // text, EEXIST when the profile exists) and changes nothing on disk; also when the current
    // profile's file exists but could not be read (its reason).
    bool CreateFromCurrent(const QString& ProfileName, QString* reason);

    // Copies the file `from` to `to`, never replacing an existing `to`. `from` is read as every
    // outside file is: only a regular file (or a link to one) of at most core::kMaxIniFileBytes,
    // opened without waiting, so a named pipe, a device such as /dev/zero or a huge file is
    // refused before anything is written. Returns false with the reason in `reason`: "<from>:
    // <why>" when `from` is refused or cannot be read, the system's text when `to` cannot be
    // written (EEXIST: it exists). A copy that fails after it created `to` removes it again, so
    // a failed copy changes nothing on disk.
    static bool CopyFileNoReplace(const QString& from, const QString& to, QString* reason);

    // The system's rename that refuses to replace its target: 0, or -1 with errno set.
    using RenameNoReplaceFunction = int (*)(const char* from, const char* to);
    // Renames `from` to `to`, never replacing an existing `to`. Returns 0 or the errno of the
    // failure (EEXIST when `to` exists). `renameNoReplace` (null: renameat2 with
    // RENAME_NOREPLACE) is tried first; where the file system, the kernel or a sandbox lacks it
    // (EINVAL, ENOSYS, EPERM), the target is checked, then renamed plainly.
    static int MoveFileNoReplace(const QString& from, const QString& to,
                                 RenameNoReplaceFunction renameNoReplace = nullptr);

    // The section and keys the profiles page keeps in a profile.
    static inline const QString kCommon = QStringLiteral("Common");
    static inline const QString kApplication = QStringLiteral("Application");
    static inline const QString kAutoPower = QStringLiteral("AutoPower");

    // The message key and built-in text of the save question. The built-in text goes through
    // the program's translation catalogue (where one is installed) before the language file.
    static inline const QString kSaveQuestionKey = QStringLiteral("mslSaveProfileMsg");
    static constexpr const char* kSaveQuestionDefault =
        QT_TRANSLATE_NOOP("TProfileStore", "Вы хотите сохранить профиль");

private:
    // Copies the document's values into the core.
    void ReadValues();
    // Copies the core's values into `doc`.
    void WriteValues(core::IniDocument& doc) const;
    // Writes the document to its file, creating a missing folder first. Shows the error and
    // returns false when it cannot.
    bool WriteFile();

    TDmTrackCpl& core_;
    bool FProfileChanged = false;
    // Why the current profile's existing file could not be read; empty when it was read or
    // did not exist.
    QString loadError_;
};
