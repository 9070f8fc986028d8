#pragma once
// Where the configuration file is and what the command line switches on.

#include <QString>
#include <QStringList>

#include <cstdint>

namespace core {

class IniDocument;

// The values the core reads from its configuration file, with the defaults of a missing key.
struct TCplConfig {
    uint16_t DestVid = 0, DestPid = 0;              // "Dest" "VID", "PID": the tracker
    uint16_t SrcVid = 0, SrcPid = 0;                // "Source" "VID", "PID": the indicator
    QString DestFmwVer, SrcFmwVer;                  // "FmwVer": the expected firmware version text
    uint16_t DestBootButton = 0, SrcBootButton = 0; // "BootButton": 1 shows the update hint
    // "HID_Read" "Interval" (pause after each read attempt, >= 0; 500 when the key is missing)
    // and "Count" (attempts of a parameter read; 5 when missing). Without a configuration file
    // nothing is read and both stay 0.
    int HID_Read_Interval = 0;
    int HID_Read_Count = 0;
    // "Common" "ShowProfiles": non-zero shows the profiles page's navigation button, which the
    // main window hides otherwise. Off when missing, so existing configurations are unchanged.
    bool ShowProfiles = false;
};

// The configuration values of `config`. Numbers are read as the INI document reads integers
// (decimal or 0x hexadecimal); identifiers keep their low 16 bits; a negative read pause counts
// as no pause (it would be a sleep without end).
TCplConfig ReadCplConfig(const IniDocument& config);

// The pictures and profiles folders: `defaults`, unless "DataPathes" names others in `config`.
struct TDataPathes {
    QString Images;
    QString Profiles;
};
TDataPathes ReadDataPathes(const IniDocument* config, const TDataPathes& defaults);

// `path` with its extension (the part from the last "." of the file name) replaced by `ext`, or
// `ext` appended when the file name has none: "/opt/q/quivra-cc" + ".ini" ->
// "/opt/q/quivra-cc.ini".
QString ChangeFileExt(const QString& path, const QString& ext);

// The folder of `executablePath` with a trailing "/".
QString ExecutableFolder(const QString& executablePath);

// The configuration file: the first argument when there is one and it does not begin with "-";
// otherwise the executable's path with ".ini". `arguments` excludes the program name.
QString ConfigFilePath(const QString& executablePath, const QStringList& arguments);

// True when any argument equals "DEBUG" ignoring letter case (the first one included).
bool HasDebugArgument(const QStringList& arguments);

// True when a file named like the executable with the extension ".Ini" exists beside it. The
// name is compared ignoring the letter case of the extension, as the file systems the program
// was first made for do, so "quivra-cc.ini" counts. Only then are the "DataPathes" keys read.
bool DataPathesFileExists(const QString& executablePath);

// True when `path` names an existing file (not a folder).
bool FileExists(const QString& path);

// Why `path` names no file although something is there: "<path>: a symbolic link to <target>,
// which does not exist" for a dangling symbolic link. Empty otherwise.
QString DanglingLinkReason(const QString& path);

// The name of the installed program's data folder (<prefix>/share/quivra-cc/), of its folder in
// the user's config home, and of the configuration file in both.
inline constexpr char kInstalledName[] = "quivra-cc";

// The environment the installed layout reads: $XDG_CONFIG_HOME and the home folder.
struct TLayoutEnvironment {
    QString XdgConfigHome;
    QString Home;
    // XDG_CONFIG_HOME and the home folder of this process.
    static TLayoutEnvironment FromProcess();
};

// Where the configuration, pictures, profiles and textures are.
//
// Portable (the executable's folder holds its configuration, see DataPathesFileExists, or the
// shipped sample is not where an installation puts it): everything beside the executable, as
// designed. Installed (no configuration beside the executable, and
// <exe folder>/../share/quivra-cc/quivra-cc.ini exists): the configuration is
// <config home>/quivra-cc/quivra-cc.ini, made from that sample on first start; profiles in
// <config home>/quivra-cc/Profiles/; pictures and textures from <exe folder>/../share/quivra-cc/.
// The config home is $XDG_CONFIG_HOME when it is an absolute path, else <home>/.config.
// A configuration named on the command line wins in both. "DataPathes" keys are read from the
// configuration in use: when portable only if the executable's own ini exists (the designed
// rule); when installed always, since nothing can sit beside an installed executable.
struct TFileLayout {
    bool Installed = false;
    QString ConfigPath;           // the configuration file to read
    QString SampleConfig;         // non-empty: copy it to ConfigPath when that does not exist yet
    bool DataPathesApply = false; // the "DataPathes" keys of ConfigPath are read
    QString DataFolder;           // ends in "/": Images/ lies in it, and the textures
    QString ProfilesFolder;       // ends in "/": the profiles unless "DataPathes" names another
};
TFileLayout ChooseFileLayout(const QString& executablePath, const QStringList& arguments,
                             const TLayoutEnvironment& environment);

// Copies `sample` to `config` unless `config` exists, creating its folder. The copy appears
// whole or not at all, and an existing file is never replaced (not even one that appears while
// copying). True when `config` exists afterwards; otherwise false with the reason in `error`
// (also when `config` is a symbolic link to nothing: no copy goes where it points).
bool CreateConfigFromSample(const QString& sample, const QString& config, QString* error);

} // namespace core
