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

// The pictures and profiles folders: `folder` + "Images/" and + "Profiles/", unless
// "DataPathes" names others in `config`.
struct TDataPathes {
    QString Images;
    QString Profiles;
};
TDataPathes ReadDataPathes(const IniDocument* config, const QString& folder);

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

} // namespace core
