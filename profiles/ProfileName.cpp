#include "profiles/ProfileName.h"

#include "profiles/ProfileStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <algorithm>

namespace profiles {

namespace {

QString Tr(const char* text) {
    return QCoreApplication::translate("TProfileName", text);
}

// A character no profile name may hold: the folder separator, and control characters and line
// breaks, which would cut a file name short (NUL) or break the list's line.
bool IsRefusedCharacter(QChar c) {
    switch (c.category()) {
    case QChar::Other_Control:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return c == QLatin1Char('/');
    }
}

// A character that shows nothing or changes how the text around it is laid out: the format
// characters (bidirectional embeddings, overrides and isolates, the marks LRM and RLM, zero
// width spaces and joiners, the word joiner, the byte order mark, the soft hyphen) and the
// fillers that render as nothing.
bool IsInvisible(QChar c) {
    if (c.category() == QChar::Other_Format)
        return true;
    switch (c.unicode()) {
    case 0x034F: // combining grapheme joiner
    case 0x115F: // Hangul fillers
    case 0x1160:
    case 0x3164:
    case 0xFFA0:
        return true;
    default:
        return false;
    }
}

// A character that shows as empty space.
bool IsBlank(QChar c) {
    return c.isSpace() || c.unicode() == 0x2800; // the blank braille pattern shows nothing
}

// The same file reached by two spellings of its name.
bool SameFile(const QString& a, const QString& b) {
    struct stat sa {};
    struct stat sb {};
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// Whether the folder of `filePath` finds the file under its name in another letter case.
bool FolderIgnoresCase(const QString& filePath) {
    const QFileInfo info(filePath);
    const QString name = info.fileName();
    QString other = name.toUpper();
    if (other == name)
        other = name.toLower();
    if (other == name)
        return false; // no letters with case: nothing to learn from this file
    return SameFile(filePath, info.dir().filePath(other));
}

} // namespace

QString NameRefusal(const QString& name) {
    if (name.isEmpty())
        return Tr(QT_TRANSLATE_NOOP("TProfileName", "Имя не может быть пустым."));
    // A lone surrogate has no UTF-8 form: the file would get another name than the one typed.
    if (!name.isValidUtf16() || std::any_of(name.begin(), name.end(), IsRefusedCharacter))
        return Tr(
            QT_TRANSLATE_NOOP("TProfileName", "Имя не может содержать «/» и управляющие символы."));
    if (std::any_of(name.begin(), name.end(), IsInvisible))
        return Tr(QT_TRANSLATE_NOOP(
            "TProfileName",
            "Имя не может содержать невидимые символы и знаки направления текста."));
    if (std::all_of(name.begin(), name.end(), IsBlank))
        return Tr(QT_TRANSLATE_NOOP("TProfileName", "Имя не может состоять из одних пробелов."));
    // "." and ".." are names every folder keeps for itself; their files would be hidden ones.
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return Tr(QT_TRANSLATE_NOOP("TProfileName", "Имя не может быть «.» или «..»."));
    if (name.size() > kMaxNameLength ||
        name.toUtf8().size() + kProfileSuffix.size() > kMaxFileNameBytes) {
        return Tr(QT_TRANSLATE_NOOP("TProfileName", "Имя слишком длинное."));
    }
    return QString();
}

QString ComparableName(const QString& name) {
    return name.normalized(QString::NormalizationForm_C);
}

QString LookalikeProfile(const QString& folder, const QString& name, const QString& ignoring) {
    const QString comparable = ComparableName(name);
    const QString folded = comparable.toCaseFolded();
    for (const TProfileListEntry& entry : TProfileStore::ListProfiles(folder)) {
        if (entry.Name == name || entry.Name == ignoring)
            continue;
        const QString other = ComparableName(entry.Name);
        if (other == comparable)
            return entry.Name;
        if (other.toCaseFolded() == folded && FolderIgnoresCase(entry.FilePath))
            return entry.Name;
    }
    return QString();
}

QString LookalikeRefusal(const QString& existing) {
    return Tr(QT_TRANSLATE_NOOP("TProfileName", "Уже есть профиль с таким именем: %1"))
        .arg(existing);
}

} // namespace profiles
