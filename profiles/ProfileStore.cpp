#include "profiles/ProfileStore.h"

#include "core/CplData.h"
#include "platform/RegularFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace {

const QString kInputType = QStringLiteral("InputType");
const QString kKey = QStringLiteral("Key");
const QString kOffValue = QStringLiteral("OffValue");
const QString kCenter = QStringLiteral("Center");
const QString kBrightNess = QStringLiteral("BrightNess");
const QString kBlue = QStringLiteral("Blue");
const QString kRed = QStringLiteral("Red");
const QString kIR = QStringLiteral("IR");

constexpr int kYes = 6;
constexpr int kNo = 7;
constexpr int kCancel = 2;

// Section of binding slot n (1…5).
QString HotkeySection(std::size_t n) {
    return QStringLiteral("Hotkey") + QString::number(n);
}

// Closes a descriptor at the end of its scope.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }
    // Closes now; the errno of a failed close (a delayed write error), else 0.
    int Close() {
        const int result = ::close(std::exchange(fd_, -1));
        return result == 0 ? 0 : errno;
    }

private:
    int fd_;
};

QString SystemText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Creates `path` with `bytes`, never replacing an existing file. 0, or the errno of the failure
// (EEXIST when it exists); a file this created is removed again when the write fails.
int WriteNewFile(const QString& path, const QByteArray& bytes) {
    const QByteArray target = QFile::encodeName(path);
    // O_EXCL: the target is ours only when this creates it, and only then may a failure remove
    // it. It also refuses a symbolic link left in the target's place.
    FileDescriptor out(::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (out.get() < 0)
        return errno;
    int error = 0;
    for (qsizetype done = 0; done < bytes.size() && error == 0;) {
        const ssize_t put =
            ::write(out.get(), bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (put < 0) {
            if (errno != EINTR)
                error = errno;
            continue;
        }
        done += put;
    }
    const int closeError = out.Close();
    if (error == 0)
        error = closeError;
    if (error != 0)
        ::unlink(target.constData());
    return error;
}

int SystemRenameNoReplace(const char* from, const char* to) {
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}

} // namespace

void TProfileStore::ResetToDefaults() {
    CurrentProfile.reset();
    FProfileChanged = false;
    loadError_.clear();
    BrightLedBlue = kDefaultBrightBlue;
    BrightLedRed = kDefaultBrightRed;
    BrightLedIR = kDefaultBrightIR;
}

void TProfileStore::SetBrightLed(Led led, int value) {
    switch (led) {
    case Led::Blue:
        BrightLedBlue = value;
        break;
    case Led::Red:
        BrightLedRed = value;
        break;
    case Led::IR:
        BrightLedIR = value;
        break;
    }
}

QString TProfileStore::GetCurrentProfileName() const {
    if (!CurrentProfile)
        return QString();
    // "my.set.ini" is the profile "my.set": only the last extension goes.
    return QFileInfo(CurrentProfile->FileName()).completeBaseName();
}

bool TProfileStore::IsCurrentProfileFile(const QString& filePath) const {
    if (!CurrentProfile || filePath.isEmpty())
        return false;
    const QString current = CurrentProfile->FileName();
    if (filePath == current)
        return true;
    // Two spellings of one file only where the folder ignores case; elsewhere they are two files
    // (or the current one does not exist).
    if (filePath.compare(current, Qt::CaseInsensitive) != 0)
        return false;
    std::error_code error;
    return std::filesystem::equivalent(QFile::encodeName(filePath).toStdString(),
                                       QFile::encodeName(current).toStdString(), error) &&
           !error;
}

void TProfileStore::LoadProfile(const QString& ProfileName) {
    if (!ProfileName.isEmpty()) {
        const QString path = core_.PathToProfiles + ProfileName + QStringLiteral(".ini");
        CurrentProfile = std::make_unique<core::IniDocument>();
        loadError_.clear();
        QString error;
        if (!CurrentProfile->LoadFile(path, &error)) {
            const QFileInfo info(path);
            // A profile without a file yet is an empty one; anything else is worth saying.
            if (info.exists() || info.isSymLink()) {
                loadError_ = error;
                core_.ShowMessage(error);
            }
        }
    }
    FProfileChanged = false;
    if (!CurrentProfile)
        return;
    ReadValues();
    FProfileChanged = false;
    if (!ProfileName.isEmpty())
        emit core_.stateChanged(); // another profile is the current one
}

void TProfileStore::ReadValues() {
    const core::IniDocument& doc = *CurrentProfile;
    std::array<HotKeyRec, 5>& hotKeys = core_.Bindings.HotKeys;
    for (std::size_t i = 0; i < hotKeys.size(); ++i) {
        const QString section = HotkeySection(i + 1);
        HotKeyRec& slot = hotKeys[i];
        slot.InputType = doc.ReadString(section, kInputType, QString());
        slot.Key = doc.ReadInteger(section, kKey, 0);
        slot.Active = false;
        core_.SetHotkeyActive(slot);
    }
    core_.SetFlgOffCenter(doc.ReadBool(kOffValue, kCenter, true));
    BrightLedBlue = doc.ReadInteger(kBrightNess, kBlue, kDefaultBrightBlue);
    BrightLedRed = doc.ReadInteger(kBrightNess, kRed, kDefaultBrightRed);
    BrightLedIR = doc.ReadInteger(kBrightNess, kIR, kDefaultBrightIR);
}

void TProfileStore::WriteValues(core::IniDocument& doc) const {
    const std::array<HotKeyRec, 5>& hotKeys = core_.Bindings.HotKeys;
    for (std::size_t i = 0; i < hotKeys.size(); ++i) {
        const QString section = HotkeySection(i + 1);
        doc.WriteString(section, kInputType, hotKeys[i].InputType);
        doc.WriteInteger(section, kKey, hotKeys[i].Key);
    }
    doc.WriteBool(kOffValue, kCenter, core_.FlgOffCenter());
    doc.WriteInteger(kBrightNess, kBlue, BrightLedBlue);
    doc.WriteInteger(kBrightNess, kRed, BrightLedRed);
    doc.WriteInteger(kBrightNess, kIR, BrightLedIR);
}

bool TProfileStore::WriteFile() {
    const QString path = CurrentProfile->FileName();
    if (!loadError_.isEmpty()) {
        // Writing now would replace a file we never saw with only what we know of it.
        core_.ShowMessage(loadError_ + QStringLiteral(" (not saved over it)"));
        return false;
    }
    // A first run has no profiles folder yet. When it cannot be made, the save below fails
    // and names the reason.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QString error;
    if (!CurrentProfile->SaveFile(path, &error)) {
        core_.ShowMessage(error);
        return false;
    }
    return true;
}

int TProfileStore::SaveProfile(bool Ask, const QString& Caller) {
    (void)Caller; // names the calling operation only
    int answer = kYes;
    if (Ask && FProfileChanged) {
        const QString question =
            core_.Language.MsgLang(kSaveQuestionKey, QCoreApplication::translate(
                                                         "TProfileStore", kSaveQuestionDefault)) +
            QLatin1Char(' ') + GetCurrentProfileName() + QStringLiteral(" ?");
        core::DialogView* dialogs = core_.Forms().Dialogs();
        answer = dialogs ? dialogs->AskYesNoCancel(question) : kCancel;
    }
    if (answer == kYes) {
        if (!FProfileChanged || !CurrentProfile)
            return kYes;
        WriteValues(*CurrentProfile);
        if (!WriteFile())
            return kCancel;
        LoadProfile(QString());
    } else if (answer == kNo) {
        LoadProfile(GetCurrentProfileName());
    }
    return answer;
}

std::vector<TProfileListEntry> TProfileStore::ListProfiles(const QString& folder) {
    std::vector<TProfileListEntry> entries;
    const QDir dir(folder);
    // Exactly ".ini": every operation on a listed profile opens Name + ".ini", so "Game.INI"
    // would be listed but never found.
    QStringList files = dir.entryList(
        {QStringLiteral("*.ini")}, QDir::Files | QDir::Hidden | QDir::CaseSensitive, QDir::NoSort);
    // By name ignoring case; names that differ only in case in a fixed order.
    std::sort(files.begin(), files.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    for (const QString& file : files) {
        TProfileListEntry entry;
        entry.FilePath = folder + file;
        entry.Name = QFileInfo(file).completeBaseName();
        core::IniDocument doc;
        if (doc.LoadFile(entry.FilePath)) {
            entry.Application = doc.ReadString(kCommon, kApplication, QString());
            entry.AutoPower = doc.ReadBool(kCommon, kAutoPower, false);
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

void TProfileStore::WriteReadDefaults(core::IniDocument& doc) {
    for (std::size_t n = 1; n <= 5; ++n) {
        doc.WriteString(HotkeySection(n), kInputType, QString());
        doc.WriteInteger(HotkeySection(n), kKey, 0);
    }
    doc.WriteBool(kOffValue, kCenter, true);
    doc.WriteInteger(kBrightNess, kBlue, kDefaultBrightBlue);
    doc.WriteInteger(kBrightNess, kRed, kDefaultBrightRed);
    doc.WriteInteger(kBrightNess, kIR, kDefaultBrightIR);
}

bool TProfileStore::ResetProfileValues(const QString& ProfileName) {
    const QString path = core_.PathToProfiles + ProfileName + QStringLiteral(".ini");
    if (CurrentProfile && CurrentProfile->FileName() == path) {
        const core::IniDocument before = *CurrentProfile;
        WriteReadDefaults(*CurrentProfile);
        if (!WriteFile()) {
            *CurrentProfile = before;
            return false;
        }
        LoadProfile(QString());
        return true;
    }
    core::IniDocument doc;
    QString error;
    if (!doc.LoadFile(path, &error) && QFileInfo::exists(path)) {
        core_.ShowMessage(error);
        return false;
    }
    WriteReadDefaults(doc);
    if (!doc.SaveFile(path, &error)) {
        core_.ShowMessage(error);
        return false;
    }
    return true;
}

bool TProfileStore::CreateFromCurrent(const QString& ProfileName, QString* reason) {
    if (!loadError_.isEmpty()) {
        // A profile made from a file we never saw would hold only what we know of it.
        *reason = loadError_;
        return false;
    }
    core::IniDocument doc = CurrentProfile ? *CurrentProfile : core::IniDocument();
    WriteValues(doc);
    const int error =
        WriteNewFile(core_.PathToProfiles + ProfileName + QStringLiteral(".ini"), doc.ToBytes());
    if (error != 0)
        *reason = SystemText(error);
    return error == 0;
}

bool TProfileStore::CopyFileNoReplace(const QString& from, const QString& to, QString* reason) {
    QString why;
    const std::optional<QByteArray> bytes =
        platform::ReadRegularFile(from, core::kMaxIniFileBytes, &why);
    if (!bytes) {
        *reason = QStringLiteral("%1: %2").arg(from, why);
        return false;
    }
    const int error = WriteNewFile(to, *bytes);
    if (error != 0)
        *reason = SystemText(error);
    return error == 0;
}

int TProfileStore::MoveFileNoReplace(const QString& from, const QString& to,
                                     RenameNoReplaceFunction renameNoReplace) {
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (!renameNoReplace)
        renameNoReplace = SystemRenameNoReplace;
    if (renameNoReplace(source.constData(), target.constData()) == 0)
        return 0;
    const int error = errno;
    if (error != EINVAL && error != ENOSYS && error != EPERM)
        return error;
    // No atomic no-replace rename here: check, then rename. (A genuine EPERM fails again below
    // and is reported.)
    struct stat existing {};
    if (::lstat(target.constData(), &existing) == 0)
        return EEXIST;
    return std::rename(source.constData(), target.constData()) == 0 ? 0 : errno;
}
