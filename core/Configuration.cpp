/*
 * Works out where the configuration, data and profiles live and reads the configuration's values.
 * ChooseFileLayout builds on ExecutableFolder, ChangeFileExt, DataPathesFileExists and FileExists
 * to pick the portable or the installed layout. When SampleConfig is set, it is the source
 * CreateConfigFromSample copies to ConfigPath without ever replacing an existing file.
 * ReadCplConfig and ReadDataPathes turn a loaded IniDocument into values, falling back to defaults
 * for missing keys.
 */
#include "core/Configuration.h"

#include "core/IniDocument.h"
#include "platform/RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include <unistd.h>

namespace core {

// The dot counts only after the last slash: "/a.b/c" gives "/a.b/c.ini". A leading dot counts too:
// "/x/.hidden" gives "/x/.ini". With neither slash nor dot, both are -1 and ext is appended.
QString ChangeFileExt(const QString& path, const QString& ext) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot > slash)
        return path.left(dot) + ext;
    return path + ext;
}

// "a/b" gives "a/", "/q" gives "/", and a bare name gives "./".
QString ExecutableFolder(const QString& executablePath) {
    const qsizetype slash = executablePath.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QStringLiteral("./");
    return executablePath.left(slash + 1);
}

QString ConfigFilePath(const QString& executablePath, const QStringList& arguments) {
    // An empty first argument does not begin with "-", so it is returned as an empty path.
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

// exists() follows the link, so a link whose target is missing reports isSymLink true and exists
// false.
QString DanglingLinkReason(const QString& path) {
    const QFileInfo info(path);
    if (!info.isSymLink() || info.exists())
        return {};
    return QStringLiteral("%1: a symbolic link to %2, which does not exist")
        .arg(path, info.symLinkTarget());
}

// For "quivra-cc" the wanted name is "quivra-cc.Ini" and the base is "quivra-cc". Equal length
// plus the base as prefix leaves exactly the last four characters to compare, ignoring case.
// Hidden and system entries are listed too.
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
    // Keeps the low 16 bits: 0x12345 becomes 0x2345 and -1 becomes 0xFFFF. A missing key reads 0.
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
    // Only the interval is clamped. A zero or negative Count makes ReadBlock run no attempt at
    // all.
    c.HID_Read_Interval = std::max(
        0, config.ReadInteger(QStringLiteral("HID_Read"), QStringLiteral("Interval"), 500));
    c.HID_Read_Count = config.ReadInteger(QStringLiteral("HID_Read"), QStringLiteral("Count"), 5);
    c.ShowProfiles =
        config.ReadBool(QStringLiteral("Common"), QStringLiteral("ShowProfiles"), false);
    return c;
}

// A null config returns `defaults` unchanged; each missing key keeps its default.
TDataPathes ReadDataPathes(const IniDocument* config, const TDataPathes& defaults) {
    TDataPathes p = defaults;
    if (config) {
        p.Images =
            config->ReadString(QStringLiteral("DataPathes"), QStringLiteral("Images"), p.Images);
        p.Profiles = config->ReadString(QStringLiteral("DataPathes"), QStringLiteral("Profiles"),
                                        p.Profiles);
    }
    return p;
}

TLayoutEnvironment TLayoutEnvironment::FromProcess() {
    return {qEnvironmentVariable("XDG_CONFIG_HOME"), QDir::homePath()};
}

TFileLayout ChooseFileLayout(const QString& executablePath, const QStringList& arguments,
                             const TLayoutEnvironment& environment) {
    const QString name = QString::fromLatin1(kInstalledName);
    const QString exeFolder = ExecutableFolder(executablePath);
    // cleanPath resolves the "..": "/usr/bin/" gives "/usr/share/quivra-cc/".
    const QString shared = QDir::cleanPath(exeFolder + QStringLiteral("../share/") + name) + '/';
    const QString sample = shared + name + QStringLiteral(".ini");
    // The same rule ConfigFilePath applies to the first argument.
    const bool givenConfig = !arguments.isEmpty() && !arguments.front().startsWith('-');

    TFileLayout layout;
    // Portable when the executable's own ini exists or the sample is absent. Everything then sits
    // beside the executable, and the "DataPathes" keys apply only with that ini.
    if (DataPathesFileExists(executablePath) || !FileExists(sample)) {
        layout.ConfigPath = ConfigFilePath(executablePath, arguments);
        layout.DataPathesApply = DataPathesFileExists(executablePath);
        layout.DataFolder = exeFolder;
        layout.ProfilesFolder = exeFolder + QStringLiteral("Profiles/");
        return layout;
    }
    // A relative XDG_CONFIG_HOME is invalid and must be ignored (XDG base directory rules).
    QString configHome = environment.XdgConfigHome;
    if (configHome.isEmpty() || QDir::isRelativePath(configHome))
        configHome = environment.Home + QStringLiteral("/.config");
    const QString userFolder = QDir::cleanPath(configHome + '/' + name) + '/';

    layout.Installed = true;
    layout.DataPathesApply = true;
    layout.DataFolder = shared;
    layout.ProfilesFolder = userFolder + QStringLiteral("Profiles/");
    if (givenConfig) {
        layout.ConfigPath = arguments.front();
    } else {
        layout.ConfigPath = userFolder + name + QStringLiteral(".ini");
        layout.SampleConfig = sample;
    }
    return layout;
}

bool CreateConfigFromSample(const QString& sample, const QString& config, QString* error) {
    const auto fail = [&](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    // Anything already at `config`, a folder included, counts as done and nothing is copied.
    if (QFileInfo::exists(config))
        return true;
    if (const QString dangling = DanglingLinkReason(config); !dangling.isEmpty())
        return fail(dangling);
    QString reason;
    const std::optional<QByteArray> content =
        platform::ReadRegularFile(sample, kMaxIniFileBytes, &reason);
    if (!content)
        return fail(QStringLiteral("%1: %2").arg(sample, reason));
    const QString folder = QFileInfo(config).absolutePath();
    if (!QDir().mkpath(folder))
        return fail(QStringLiteral("%1: cannot create the folder").arg(folder));

    // The copy is written beside the target under a temporary name, then linked to the target
    // name: link() never replaces an existing file, and the target appears complete.
    QTemporaryFile copy(folder + QStringLiteral("/.quivra-cc-XXXXXX.ini"));
    // Comparing the written size also catches a partial write.
    if (!copy.open() || copy.write(*content) != content->size() || !copy.flush())
        return fail(QStringLiteral("%1: %2").arg(config, copy.errorString()));
    // On disk before it gets its name: after a power cut an empty file under the final name
    // would never be copied again.
    if (::fsync(copy.handle()) != 0)
        return fail(
            QStringLiteral("%1: %2").arg(config, QString::fromLocal8Bit(std::strerror(errno))));
    const QByteArray from = QFile::encodeName(copy.fileName());
    const QByteArray to = QFile::encodeName(config);
    // EEXIST means something took the name meanwhile; it is kept and counts as success. In both
    // cases the temporary name is removed when `copy` goes out of scope, leaving the linked file.
    if (::link(from.constData(), to.constData()) == 0 || errno == EEXIST)
        return true;
    const int linkError = errno;
    // Any other link error fails, and the temporary copy is deleted on return.
    if (linkError != EPERM && linkError != EOPNOTSUPP && linkError != ENOSYS)
        return fail(
            QStringLiteral("%1: %2").arg(config, QString::fromLocal8Bit(std::strerror(linkError))));
    // A file system without hard links: check, then rename (QFile::rename refuses to replace).
    if (QFileInfo::exists(config))
        return true;
    if (!copy.rename(config))
        return fail(QStringLiteral("%1: %2").arg(config, copy.errorString()));
    // The renamed file is now the configuration, so it must not be deleted with `copy`.
    copy.setAutoRemove(false);
    return true;
}

} // namespace core
