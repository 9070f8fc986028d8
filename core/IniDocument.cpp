#include "core/IniDocument.h"

#include "platform/RegularFile.h"

#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <limits>

namespace core {

namespace {

bool SameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool IsValidUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    return !decoder.hasError();
}

// The text of a file's bytes and the encoding detected (see the header).
QString Decode(const QByteArray& bytes, IniDocument::Encoding& encoding) {
    using Encoding = IniDocument::Encoding;
    // Only the first mark is the encoding's; a second one is text and stays (Qt's decoders
    // would drop it too).
    constexpr auto kKeepMark = QStringDecoder::Flag::ConvertInitialBom;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        encoding = Encoding::Utf8Bom;
        return QStringDecoder(QStringDecoder::Utf8, kKeepMark).decode(bytes.mid(3));
    }
    if (bytes.startsWith("\xFF\xFE")) {
        encoding = Encoding::Utf16LE;
        return QStringDecoder(QStringDecoder::Utf16LE, kKeepMark).decode(bytes.mid(2));
    }
    if (bytes.startsWith("\xFE\xFF")) {
        encoding = Encoding::Utf16BE;
        return QStringDecoder(QStringDecoder::Utf16BE, kKeepMark).decode(bytes.mid(2));
    }
    if (IsValidUtf8(bytes)) {
        encoding = Encoding::Utf8;
        return QString::fromUtf8(bytes);
    }
    encoding = Encoding::Windows1251;
    QStringDecoder decoder("windows-1251");
    return decoder.isValid() ? QString(decoder.decode(bytes)) : QString::fromLatin1(bytes);
}

QByteArray Encode(const QString& text, IniDocument::Encoding encoding) {
    using Encoding = IniDocument::Encoding;
    switch (encoding) {
    case Encoding::Utf8:
        return text.toUtf8();
    case Encoding::Utf8Bom:
        return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    case Encoding::Utf16LE: {
        QStringEncoder encoder(QStringEncoder::Utf16LE);
        return QByteArray("\xFF\xFE") + QByteArray(encoder.encode(text));
    }
    case Encoding::Utf16BE: {
        QStringEncoder encoder(QStringEncoder::Utf16BE);
        return QByteArray("\xFE\xFF") + QByteArray(encoder.encode(text));
    }
    case Encoding::Windows1251: {
        QStringEncoder encoder("windows-1251");
        if (encoder.isValid())
            return encoder.encode(text);
        return text.toLatin1();
    }
    }
    return text.toUtf8();
}

// A line break (including U+2028/U+2029, which some readers split at) or another control
// character.
bool IsBreakOrControl(QChar c) {
    const QChar::Category category = c.category();
    return category == QChar::Other_Control || category == QChar::Separator_Line ||
           category == QChar::Separator_Paragraph;
}

// `text` with line breaks and control characters as blanks, unpaired UTF-16 halves as U+FFFD
// (no encoding carries them), trimmed.
QString Cleaned(const QString& text) {
    QString out = text;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out[i];
        if (c.isHighSurrogate() && i + 1 < out.size() && out[i + 1].isLowSurrogate()) {
            ++i;
        } else if (c.isSurrogate()) {
            out[i] = QChar::ReplacementCharacter;
        } else if (IsBreakOrControl(c)) {
            out[i] = u' ';
        }
    }
    return out.trimmed();
}

// A value enclosed in one pair of the same quote marks, ' or ": Windows' INI routines read it
// without them.
bool IsQuoted(const QString& value) {
    return value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
           value.back() == value.front();
}

// The value as a read sees it: one pair of enclosing quotes dropped, blanks inside kept.
QString Unquoted(const QString& value) {
    return IsQuoted(value) ? value.mid(1, value.size() - 2) : value;
}

// The value as it is written so that a read gives `value` back: as it stands, unless reading
// would drop quotes that belong to it; then one more pair encloses it.
QString Quoted(const QString& value) {
    return IsQuoted(value) ? QLatin1Char('"') + value + QLatin1Char('"') : value;
}

// A name that reads back as written: nothing that cleaning would change, not empty.
bool IsPlainName(const QString& name) {
    return !name.isEmpty() && Cleaned(name) == name;
}

bool IsWritableSection(const QString& name) {
    return IsPlainName(name) && !name.contains(u'[') && !name.contains(u']');
}

bool IsWritableKey(const QString& key) {
    return IsPlainName(key) && !key.contains(u'=') && !key.startsWith(u'[') &&
           !key.startsWith(u';') && !key.startsWith(u'#');
}

std::optional<int> ParseDigits(QStringView digits, int base, bool negative) {
    if (digits.isEmpty())
        return std::nullopt;
    if (base == 16) {
        if (digits.size() > 8)
            return std::nullopt;
        // Qt's conversion would also take a second "0x", a sign or blanks here.
        for (QChar c : digits)
            if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
                return std::nullopt;
        bool ok = false;
        const quint32 v = digits.toUInt(&ok, 16);
        if (!ok)
            return std::nullopt;
        const auto s = static_cast<int32_t>(v);
        return negative ? static_cast<int>(0u - static_cast<uint32_t>(s)) : s;
    }
    for (QChar c : digits)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    bool ok = false;
    const qlonglong v = digits.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    const qlonglong signedValue = negative ? -v : v;
    if (signedValue < std::numeric_limits<int>::min() ||
        signedValue > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(signedValue);
}

} // namespace

std::optional<int> ParseIniInteger(const QString& text) {
    QStringView s = QStringView(text).trimmed();
    bool negative = false;
    if (!s.isEmpty() && (s.front() == u'-' || s.front() == u'+')) {
        negative = s.front() == u'-';
        s = s.mid(1);
    }
    if (s.startsWith(u'$'))
        return ParseDigits(s.mid(1), 16, negative);
    if (s.startsWith(u"0x") || s.startsWith(u"0X"))
        return ParseDigits(s.mid(2), 16, negative);
    return ParseDigits(s, 10, negative);
}

bool IniDocument::LoadFile(const QString& path, QString* error) {
    fileName_ = path;
    QString reason;
    const std::optional<QByteArray> bytes =
        platform::ReadRegularFile(path, kMaxIniFileBytes, &reason);
    if (!bytes) {
        Clear();
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, reason);
        return false;
    }
    LoadFromBytes(*bytes);
    return true;
}

void IniDocument::LoadFromBytes(const QByteArray& bytes) {
    Clear();
    const QString text = Decode(bytes, encoding_);
    crlf_ = text.contains(QStringLiteral("\r\n"));

    Section* current = nullptr;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';')))
            continue;
        if (trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']'))) {
            const QString name = trimmed.mid(1, trimmed.size() - 2).trimmed();
            current = find(name);
            if (!current) {
                sections_.push_back(Section{name, false, {}});
                current = &sections_.back();
            }
            continue;
        }
        if (!current) {
            sections_.insert(sections_.begin(), Section{QString(), true, {}});
            current = &sections_.front();
        }
        const qsizetype eq = trimmed.indexOf(QLatin1Char('='));
        if (eq <= 0) {
            // No key: kept as it stands so that nothing of the file gets lost.
            current->entries.push_back(Entry{QString(), trimmed, true});
            continue;
        }
        current->entries.push_back(
            Entry{trimmed.left(eq).trimmed(), trimmed.mid(eq + 1).trimmed(), false});
    }
}

QString IniDocument::text() const {
    const QString eol = crlf_ ? QStringLiteral("\r\n") : QStringLiteral("\n");
    QString text;
    for (const Section& s : sections_) {
        if (!s.unnamed)
            text += QLatin1Char('[') + s.name + QLatin1Char(']') + eol;
        for (const Entry& e : s.entries)
            text += (e.verbatim ? e.value : e.key + QLatin1Char('=') + e.value) + eol;
    }
    return text;
}

std::pair<QByteArray, IniDocument::Encoding> IniDocument::encoded() const {
    const QString text = this->text();
    QByteArray bytes = Encode(text, encoding_);
    // Read the bytes back as the next load will; a mark at the start, a character the
    // encoding lacks or windows-1251 bytes that form valid UTF-8 would change the document.
    Encoding detected{};
    if (Decode(bytes, detected) == text)
        return {bytes, encoding_};
    return {Encode(text, Encoding::Utf8Bom), Encoding::Utf8Bom};
}

IniDocument::Encoding IniDocument::SaveEncoding() const {
    return encoded().second;
}

QByteArray IniDocument::ToBytes() const {
    return encoded().first;
}

bool IniDocument::SaveFile(const QString& path, QString* error) const {
    const auto fail = [&](const QSaveFile& file) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    };
    // Unbuffered, so that every write reaches the system here and a failed one is seen: Qt 6.4
    // does not notice a write that fails in the buffer's flush inside commit() (a full disk)
    // and would rename the torn file into place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(file);
    const QByteArray bytes = ToBytes();
    // A short write is followed by another, which fails with the system's reason.
    for (qsizetype done = 0; done < bytes.size();) {
        const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0) {
            fail(file);
            file.cancelWriting();
            return false;
        }
        done += static_cast<qsizetype>(n);
    }
    if (!file.commit())
        return fail(file);
    return true;
}

const IniDocument::Section* IniDocument::find(const QString& section) const {
    for (const Section& s : sections_)
        if (!s.unnamed && SameName(s.name, section))
            return &s;
    return nullptr;
}

IniDocument::Section* IniDocument::find(const QString& section) {
    for (Section& s : sections_)
        if (!s.unnamed && SameName(s.name, section))
            return &s;
    return nullptr;
}

const IniDocument::Entry* IniDocument::findKey(const Section& s, const QString& key) {
    for (const Entry& e : s.entries)
        if (!e.verbatim && SameName(e.key, key))
            return &e;
    return nullptr;
}

QString IniDocument::ReadString(const QString& section, const QString& key,
                                const QString& def) const {
    const Section* s = find(section);
    if (!s)
        return def;
    const Entry* e = findKey(*s, key);
    return e ? Unquoted(e->value) : def;
}

int IniDocument::ReadInteger(const QString& section, const QString& key, int def) const {
    const Section* s = find(section);
    const Entry* e = s ? findKey(*s, key) : nullptr;
    if (!e)
        return def;
    return ParseIniInteger(Unquoted(e->value)).value_or(def);
}

bool IniDocument::ReadBool(const QString& section, const QString& key, bool def) const {
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

bool IniDocument::SectionExists(const QString& section) const {
    return find(section) != nullptr;
}

bool IniDocument::ValueExists(const QString& section, const QString& key) const {
    const Section* s = find(section);
    return s && findKey(*s, key);
}

QStringList IniDocument::Sections() const {
    QStringList names;
    for (const Section& s : sections_)
        if (!s.unnamed)
            names << s.name;
    return names;
}

QStringList IniDocument::SectionKeys(const QString& section) const {
    QStringList keys;
    if (const Section* s = find(section))
        for (const Entry& e : s->entries)
            if (!e.verbatim)
                keys << e.key;
    return keys;
}

std::vector<std::pair<QString, QString>> IniDocument::SectionEntries(const QString& section) const {
    std::vector<std::pair<QString, QString>> entries;
    if (const Section* s = find(section))
        for (const Entry& e : s->entries)
            if (!e.verbatim)
                entries.emplace_back(e.key, Unquoted(e.value));
    return entries;
}

bool IniDocument::WriteString(const QString& section, const QString& key, const QString& value) {
    if (!IsWritableSection(section) || !IsWritableKey(key))
        return false;
    const QString cleaned = Quoted(Cleaned(value));
    Section* s = find(section);
    if (!s) {
        sections_.push_back(Section{section, false, {}});
        s = &sections_.back();
    }
    for (Entry& e : s->entries) {
        if (!e.verbatim && SameName(e.key, key)) {
            e.value = cleaned;
            return true;
        }
    }
    s->entries.push_back(Entry{key, cleaned, false});
    return true;
}

bool IniDocument::WriteInteger(const QString& section, const QString& key, int value) {
    return WriteString(section, key, QString::number(value));
}

bool IniDocument::WriteBool(const QString& section, const QString& key, bool value) {
    return WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniDocument::EraseSection(const QString& section) {
    std::erase_if(sections_,
                  [&](const Section& s) { return !s.unnamed && SameName(s.name, section); });
}

void IniDocument::DeleteKey(const QString& section, const QString& key) {
    if (Section* s = find(section))
        std::erase_if(s->entries,
                      [&](const Entry& e) { return !e.verbatim && SameName(e.key, key); });
}

void IniDocument::Clear() {
    sections_.clear();
}

} // namespace core
