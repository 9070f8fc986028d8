/*
 * Turns single-instance messages and replies into bytes and back, and maps each command to its
 * ASCII name. A message is an eight-byte little-endian header, built by AppendU32 and read by
 * ReadU32, followed by its data. A reply is a version byte, a status byte, a 16-bit length and one
 * line of UTF-8 passed through OneLine. Both decoders return Incomplete until the whole frame is
 * in the buffer, so a caller can append bytes and call again. Command data is a name from kNames,
 * and for Show only, a NUL and an activation token that CleanActivationToken checks on both ends.
 */
#include "platform/desktop/InstanceMessages.h"

#include <QStringDecoder>

namespace platform::instance {

namespace {

// The least significant byte comes first, and the caller must keep at + 3 inside bytes: 01 02 00
// 00 reads as 0x0201 = 513.
quint32 ReadU32(QByteArrayView bytes, qsizetype at) {
    return quint32(quint8(bytes[at])) | quint32(quint8(bytes[at + 1])) << 8 |
           quint32(quint8(bytes[at + 2])) << 16 | quint32(quint8(bytes[at + 3])) << 24;
}

// Writes the low byte first, the inverse of ReadU32: 513 becomes 01 02 00 00.
void AppendU32(QByteArray& out, quint32 value) {
    for (int shift = 0; shift < 32; shift += 8)
        out.append(char((value >> shift) & 0xFF));
}

// Control characters (line breaks, escapes) would let a text break the one-line rule or talk
// to the terminal that prints it.
QString OneLine(QString text) {
    // Each UTF-16 unit is replaced in place, so the length never changes.
    for (QChar& c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0) || u == 0x2028 || u == 0x2029)
            c = QLatin1Char(' ');
    }
    return text;
}

// One row ties an enumerator to its wire name and help line; Named and CommandFromName both search
// kNames in order.
struct NamedCommand {
    Command command;
    const char* name;
    const char* summary;
};

constexpr NamedCommand kNames[] = {
    {Command::SetCentre, "set-centre", "centre the tracker (slot action; bindings must be on)"},
    {Command::ResetCentre, "reset-centre",
     "reset the tracker's centre (slot action; bindings "
     "must be on)"},
    {Command::OnOff, "on-off", "switch the tracker on or off (slot action; bindings must be on)"},
    {Command::BindingsOn, "bindings-on", "switch the bindings on (the tray's on/off item)"},
    {Command::BindingsOff, "bindings-off", "switch the bindings off (the tray's on/off item)"},
    {Command::Show, "show", "show the main window"},
};

const NamedCommand& Named(Command command) {
    for (const NamedCommand& n : kNames) {
        if (n.command == command)
            return n;
    }
    return kNames[0]; // unreachable: every enumerator is in the table
}

} // namespace

QByteArray EncodeMessage(quint32 dwData, const QByteArray& data) {
    QByteArray out;
    out.reserve(kHeaderSize + data.size());
    AppendU32(out, dwData);
    AppendU32(out, quint32(data.size()));
    out += data;
    return out;
}

Parse DecodeMessage(QByteArrayView buffer, Message* out, qsizetype* consumed) {
    // The full header must be present before ReadU32 may read offsets 4 to 7.
    if (buffer.size() < kHeaderSize)
        return Parse::Incomplete;
    const quint32 dwData = ReadU32(buffer, 0);
    const quint32 cbData = ReadU32(buffer, 4);
    // Checked before waiting for the data, so a header claiming 70000 bytes is rejected at once,
    // even when only 8 bytes have arrived.
    if (cbData > kMaxData)
        return Parse::Invalid;
    const qsizetype total = kHeaderSize + qsizetype(cbData);
    if (buffer.size() < total)
        return Parse::Incomplete;
    if (out) {
        out->dwData = dwData;
        out->data = buffer.sliced(kHeaderSize, cbData).toByteArray();
    }
    if (consumed)
        *consumed = total;
    return Parse::Complete;
}

QByteArray EncodeReply(const Reply& reply) {
    QByteArray text = OneLine(reply.text).toUtf8();
    if (text.size() > kMaxReplyText) {
        // Step back over continuation bytes so that no character is cut in two.
        qsizetype cut = kMaxReplyText;
        // text[cut] is the first byte past the kept part. If a three-byte character starts at
        // 1023, bytes 1024 and 1025 are continuations, so cut steps back to 1023 and drops that
        // character whole.
        while (cut > 0 && (quint8(text[cut]) & 0xC0) == 0x80)
            --cut;
        text.truncate(cut);
    }
    QByteArray out;
    out.reserve(kReplyHeaderSize + text.size());
    out.append(char(kReplyVersion));
    out.append(char(reply.status));
    // Low byte first; the length is at most 1024, so it fits: 1024 is written as 00 04.
    out.append(char(text.size() & 0xFF));
    out.append(char((text.size() >> 8) & 0xFF));
    out += text;
    return out;
}

Parse DecodeReply(QByteArrayView buffer, Reply* out) {
    if (buffer.isEmpty())
        return Parse::Incomplete;
    // Fields are checked in the order they arrive, so a wrong version or status fails as soon as
    // its byte is present.
    if (quint8(buffer[0]) != kReplyVersion)
        return Parse::Invalid;
    if (buffer.size() < 2)
        return Parse::Incomplete;
    const quint8 status = quint8(buffer[1]);
    if (status > quint8(ReplyStatus::Failed))
        return Parse::Invalid;
    if (buffer.size() < kReplyHeaderSize)
        return Parse::Incomplete;
    const int length = int(quint8(buffer[2])) | int(quint8(buffer[3])) << 8;
    if (length > kMaxReplyText)
        return Parse::Invalid;
    if (buffer.size() < kReplyHeaderSize + length)
        return Parse::Incomplete;
    // The stateless decoder with hasError rejects malformed UTF-8 rather than passing on
    // replacement characters.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(buffer.sliced(kReplyHeaderSize, length));
    if (utf8.hasError())
        return Parse::Invalid;
    if (out) {
        out->status = ReplyStatus(status);
        // Applied again on receipt, so a sender that skips EncodeReply still cannot put control
        // characters into printed text.
        out->text = OneLine(std::move(text));
    }
    return Parse::Complete;
}

QString CleanActivationToken(QStringView token) {
    // The limit counts UTF-8 bytes, not QChars: 400 Cyrillic letters make 800 bytes and pass, 600
    // make 1200 and fail.
    if (token.isEmpty() || token.toUtf8().size() > kMaxActivationToken)
        return {};
    for (const QChar c : token) {
        // C0 and C1 controls, DEL, the line and paragraph separators; a lone surrogate half is
        // no text.
        if (c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line ||
            c.category() == QChar::Separator_Paragraph || c.category() == QChar::Other_Surrogate)
            return {};
    }
    return token.toString();
}

QByteArray HandOverData(const QString& token) {
    return CleanActivationToken(token).toUtf8();
}

QString HandOverToken(QByteArrayView data) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString token = utf8.decode(data);
    return utf8.hasError() ? QString() : CleanActivationToken(token);
}

QString CommandName(Command command) {
    return QString::fromLatin1(Named(command).name);
}

QString CommandSummary(Command command) {
    return QString::fromLatin1(Named(command).summary);
}

std::optional<Command> CommandFromName(QByteArrayView name) {
    for (const NamedCommand& n : kNames) {
        // The comparison is byte-exact, so "Show" or "show " matches nothing.
        if (name == QByteArrayView(n.name))
            return n.command;
    }
    return std::nullopt;
}

QByteArray CommandData(Command command, const QString& activationToken) {
    QByteArray data = CommandName(command).toLatin1();
    const QByteArray token = HandOverData(activationToken);
    // Without a token, or for any other command, the data is the bare name, such as "on-off".
    if (command == Command::Show && !token.isEmpty()) {
        data += '\0';
        data += token;
    }
    return data;
}

std::optional<CommandRequest> CommandFromData(QByteArrayView data) {
    const qsizetype end = data.indexOf('\0');
    const std::optional<Command> command = CommandFromName(end < 0 ? data : data.first(end));
    // A NUL after any name but "show" makes the whole data unreadable.
    if (!command || (end >= 0 && *command != Command::Show))
        return std::nullopt;
    CommandRequest request{*command, {}};
    if (end >= 0) {
        // Our senders put a token there only when it is fit: anything else is not our message.
        request.activationToken = HandOverToken(data.sliced(end + 1));
        // "show" followed by a NUL and nothing, or by an unfit token, is rejected rather than read
        // as a plain show.
        if (request.activationToken.isEmpty())
            return std::nullopt;
    }
    return request;
}

} // namespace platform::instance
