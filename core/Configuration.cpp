#include "core/Configuration.h"

#include "core/IniDocument.h"

#include <algorithm>

#include <QDir>
#include <QFileInfo>

namespace core {

QString ChangeFileExt(const QString& path, const QString& ext) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot > slash)
        return path.left(dot) + ext;
    return path + ext;
}

QString ExecutableFolder(const QString& executablePath) {
    const qsizetype slash = executablePath.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QStringLiteral("./");
    return executablePath.left(slash + 1);
}

QString ConfigFilePath(const QString& executablePath, const QStringList& arguments) {
    if (!arguments.isEmpty() && !arguments.front().startsWith(QLatin1Char('-')))
        return arguments.front();
    return ChangeFileExt(executablePath, QStringLiteral(".ini"));
}

bool HasDebugArgument(const QStringList& arguments) {
    for (const QString& a : arguments)
        if (a.toUpper() == QLatin1String("DEBUG"))
            return true;
    return false;
}

bool FileExists(const QString& path) {
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

bool DataPathesFileExists(const QString& executablePath) {
    const QString wanted =
        QFileInfo(ChangeFileExt(executablePath, QStringLiteral(".Ini"))).fileName();
    const QString base = wanted.left(wanted.size() - 4); // without ".Ini"
    const QDir folder(ExecutableFolder(executablePath));
    const QStringList names = folder.entryList(QDir::Files | QDir::System | QDir::Hidden);
    for (const QString& name : names)
        if (name.size() == wanted.size() && name.startsWith(base) &&
            name.endsWith(QLatin1String(".ini"), Qt::CaseInsensitive))
            return true;
    return false;
}

TCplConfig ReadCplConfig(const IniDocument& config) {
    const auto word = [&](const char* section, const char* key) {
        return static_cast<uint16_t>(
            config.ReadInteger(QString::fromLatin1(section), QString::fromLatin1(key), 0) & 0xFFFF);
    };
    TCplConfig c;
    c.DestVid = word("Dest", "VID");
    c.DestPid = word("Dest", "PID");
    c.SrcVid = word("Source", "VID");
    c.SrcPid = word("Source", "PID");
    c.SrcFmwVer = config.ReadString(QStringLiteral("Source"), QStringLiteral("FmwVer"), QString());
    c.DestFmwVer = config.ReadString(QStringLiteral("Dest"), QStringLiteral("FmwVer"), QString());
    c.SrcBootButton = word("Source", "BootButton");
    c.DestBootButton = word("Dest", "BootButton");
    c.HID_Read_Interval = std::max(
        0, config.ReadInteger(QStringLiteral("HID_Read"), QStringLiteral("Interval"), 500));
    c.HID_Read_Count = config.ReadInteger(QStringLiteral("HID_Read"), QStringLiteral("Count"), 5);
    c.ShowProfiles =
        config.ReadBool(QStringLiteral("Common"), QStringLiteral("ShowProfiles"), false);
    return c;
}

TDataPathes ReadDataPathes(const IniDocument* config, const QString& folder) {
    TDataPathes p{folder + QStringLiteral("Images/"), folder + QStringLiteral("Profiles/")};
    if (config) {
        p.Images =
            config->ReadString(QStringLiteral("DataPathes"), QStringLiteral("Images"), p.Images);
        p.Profiles = config->ReadString(QStringLiteral("DataPathes"), QStringLiteral("Profiles"),
                                        p.Profiles);
    }
    return p;
}

} // namespace core
