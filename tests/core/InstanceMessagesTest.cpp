// The single-instance channel's messages and replies as bytes: round trips, bytes that arrive in
// pieces, and what is refused (oversized, wrong version, unknown status, bad UTF-8), plus the
// command names and the activation token that goes with "show".
#include "platform/desktop/InstanceMessages.h"

#include <gtest/gtest.h>

namespace {

using namespace platform::instance;

// Each case is encoded, then the trailing "next" stands in for the start of a following message on
// the same stream. The decoder must report where this message ends and leave those extra bytes for
// the next call. The cases cover an empty payload, a short command, an arbitrary message number,
// and a payload of exactly kMaxData bytes.
TEST(InstanceMessages, MessagesRoundTripAndWaitForTheirLastByte) {
    const struct {
        quint32 dwData;
        QByteArray data;
    } cases[] = {
        {kHandOver, {}},
        {kCommand, "set-centre"},
        {7, QByteArray(1000, 'x')},
        {kCommand, QByteArray(int(kMaxData), '\0')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dwData);
        const QByteArray bytes = EncodeMessage(c.dwData, c.data) + "next";
        // The encoding is the fixed header followed by the payload bytes unchanged, with nothing
        // added, so its length is exact and the extra 4 counts the "next" bytes.
        ASSERT_EQ(bytes.size(), kHeaderSize + c.data.size() + 4);
        // Every proper prefix is incomplete and leaves `out` alone.
        for (qsizetype cut : {qsizetype(0), qsizetype(3), qsizetype(kHeaderSize),
                              qsizetype(kHeaderSize + c.data.size() - 1)}) {
            // Only proper prefixes are tested. With an empty payload the cut at kHeaderSize equals
            // the whole message, so that cut is skipped.
            if (cut >= kHeaderSize + c.data.size())
                continue;
            // `out` is preset to 99 so the check proves an incomplete decode writes nothing into
            // it.
            Message out{99, "untouched"};
            EXPECT_EQ(DecodeMessage(QByteArrayView(bytes).first(cut), &out), Parse::Incomplete)
                << cut;
            EXPECT_EQ(out.dwData, 99u);
        }
        Message out;
        qsizetype consumed = 0;
        // `consumed` stops at the end of this message, so "next" stays in the buffer for the
        // following decode.
        ASSERT_EQ(DecodeMessage(bytes, &out, &consumed), Parse::Complete);
        EXPECT_EQ(out.dwData, c.dwData);
        EXPECT_EQ(out.data, c.data);
        EXPECT_EQ(consumed, kHeaderSize + c.data.size()); // the bytes after it stay
    }
}

TEST(InstanceMessages, AnOversizedMessageIsInvalidAtItsHeader) {
    QByteArray header = EncodeMessage(kCommand, {});
    // Only the two length bytes are changed; the payload stays empty. The length alone is enough
    // for the header to be refused, without waiting for bytes that could never be accepted.
    header[4] = char(0x01); // cbData = kMaxData + 1 (0x00010001)
    header[6] = char(0x01);
    // A null `out` is accepted when the result is Invalid. An all-0xFF header is refused the same
    // way as the oversized length.
    EXPECT_EQ(DecodeMessage(header, nullptr), Parse::Invalid);
    EXPECT_EQ(DecodeMessage(QByteArray("\xff\xff\xff\xff\xff\xff\xff\xff", 8), nullptr),
              Parse::Invalid);
}

// Each reply has a status and one line of text. The round trip turns every control character,
// whether C0, DEL-range ESC or C1, into one space. For example, "\n" and ESC each become a single
// space, so "\x1b[2J" comes back as " [2J", and U+0080 followed by U+009F becomes two spaces.
TEST(InstanceMessages, RepliesRoundTripAsOneLine) {
    const struct {
        ReplyStatus status;
        QString text;
        QString expected;
    } cases[] = {
        {ReplyStatus::Done, QStringLiteral("Centre set."), QStringLiteral("Centre set.")},
        {ReplyStatus::Refused, QStringLiteral("refused: the bindings are off"),
         QStringLiteral("refused: the bindings are off")},
        {ReplyStatus::Failed, QString(), QString()},
        {ReplyStatus::Done, QStringLiteral("Центр\nустановлен\x1b[2J"),
         QStringLiteral("Центр установлен [2J")},
        // C1 controls too: a terminal takes U+009B for CSI and U+0085 for a line break. The
        // range ends at U+009F; U+00A0 is a printable (no-break) space.
        {ReplyStatus::Done, QStringLiteral("a\u0085b\u009B2J\u0080\u009F\u00A0c"),
         QStringLiteral("a b 2J  \u00A0c")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const QByteArray bytes = EncodeReply({c.status, c.text});
        // Even an empty text gives a non-empty encoding, so dropping its final byte always leaves
        // a prefix that must be reported as Incomplete.
        EXPECT_EQ(DecodeReply(bytes.first(bytes.size() - 1), nullptr), Parse::Incomplete);
        Reply out;
        ASSERT_EQ(DecodeReply(bytes, &out), Parse::Complete);
        EXPECT_EQ(out.status, c.status);
        EXPECT_EQ(out.text, c.expected);
    }
}

// The text is one ASCII byte followed by kMaxReplyText two-byte characters. The byte limit falls
// after the 'x' and 511 whole characters, leaving one byte of room. That byte would be half a
// character, so it is dropped rather than sent.
TEST(InstanceMessages, ALongReplyIsCutBetweenCharacters) {
    // Two-byte characters across the limit: the cut may not split one.
    const QString text = QStringLiteral("x") + QString(kMaxReplyText, QChar(0x0436));
    const QByteArray bytes = EncodeReply({ReplyStatus::Done, text});
    Reply out;
    ASSERT_EQ(DecodeReply(bytes, &out), Parse::Complete);
    EXPECT_EQ(out.text.toUtf8().size(), kMaxReplyText - 1); // 1 + 2 * 511
    // A prefix check shows the cut only removes characters from the end and never alters what it
    // keeps.
    EXPECT_TRUE(text.startsWith(out.text));
}

TEST(InstanceMessages, RepliesThatAreNotOursAreInvalid) {
    // Builds a reply header by hand: a version byte, a status byte, the text length as 16 bits low
    // byte first, then the text. This lets each case break exactly one rule.
    const auto reply = [](quint8 version, quint8 status, quint16 length, const QByteArray& text) {
        QByteArray bytes;
        bytes.append(char(version)).append(char(status));
        bytes.append(char(length & 0xFF)).append(char(length >> 8));
        return bytes + text;
    };
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"another version", reply(2, 0, 0, {})},
        {"unknown status", reply(kReplyVersion, 3, 0, {})},
        {"text too long", reply(kReplyVersion, 0, kMaxReplyText + 1, {})},
        {"not UTF-8", reply(kReplyVersion, 0, 2, "\xc3\x28")},
        {"a lone continuation byte", reply(kReplyVersion, 1, 1, "\x80")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The preset text proves a refused reply leaves `out` untouched.
        Reply out{ReplyStatus::Done, QStringLiteral("untouched")};
        EXPECT_EQ(DecodeReply(c.bytes, &out), Parse::Invalid);
        EXPECT_EQ(out.text, QStringLiteral("untouched"));
    }
    // No bytes at all is only an unfinished reply, not a refused one.
    EXPECT_EQ(DecodeReply({}, nullptr), Parse::Incomplete);
}

// Every command must survive a round trip through its name and must have a summary to show.
TEST(InstanceMessages, CommandNamesAreExact) {
    for (const Command command : kAllCommands) {
        SCOPED_TRACE(CommandName(command).toStdString());
        EXPECT_EQ(CommandFromName(CommandName(command).toUtf8()), command);
        EXPECT_FALSE(CommandSummary(command).isEmpty());
    }
    EXPECT_EQ(CommandName(Command::SetCentre), QStringLiteral("set-centre"));
    // Matching is exact: case, a trailing space or newline, another spelling, and a prefix are all
    // refused.
    for (const char* name : {"", "SET-CENTRE", "set-centre ", "set-center", "show\n", "sh"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(CommandFromName(QByteArrayView(name)), std::nullopt);
    }
    // A name followed by the NUL separator is not itself a name.
    EXPECT_EQ(CommandFromName(QByteArray("show\0", 5)), std::nullopt);
}

// "show" carries its sender's activation token after the name; no other command carries one.
TEST(InstanceMessages, ShowCarriesAFitActivationTokenAndNoOtherCommandDoes) {
    // A token with spaces, slashes and Cyrillic is still fit, so it is sent as UTF-8 after "show"
    // and a NUL.
    const QString cyrillic = QStringLiteral("gnome-shell/Центр управления Quivra/11-0-host_TIME42");
    const struct {
        Command command;
        QString token;
        QByteArray data;
        QString received;
    } cases[] = {
        {Command::Show, cyrillic, "show" + QByteArray(1, '\0') + cyrillic.toUtf8(), cyrillic},
        {Command::Show, QStringLiteral("kwin-17"), QByteArray("show\0kwin-17", 12),
         QStringLiteral("kwin-17")},
        {Command::Show, QString(), "show", QString()},
        {Command::Show, QStringLiteral("tok\tab"), "show", QString()}, // unfit: none
        {Command::SetCentre, QStringLiteral("kwin-17"), "set-centre", QString()},
        {Command::BindingsOff, QString(), "bindings-off", QString()},
    };
    // CommandData decides what is sent. An unfit token, or a token given with any command other
    // than Show, is dropped and only the bare name goes out. CommandFromData must then read the
    // same command back.
    for (const auto& c : cases) {
        SCOPED_TRACE(CommandName(c.command).toStdString() + " " + c.token.toStdString());
        const QByteArray data = CommandData(c.command, c.token);
        EXPECT_EQ(data, c.data);
        const std::optional<CommandRequest> request = CommandFromData(data);
        ASSERT_TRUE(request.has_value());
        EXPECT_EQ(request->command, c.command);
        EXPECT_EQ(request->activationToken, c.received);
    }

    // What a sender may make of it: the token is checked as a hand-over's is, and only a fit
    // one after "show" makes a command.
    const struct {
        // A NUL with nothing after it makes no command, unlike bare "show". Any token that is not
        // UTF-8, holds a control character or is longer than kMaxActivationToken also rejects the
        // whole request, and does not merely lose the token.
        QByteArray data;
        std::optional<QString> token; // nullopt: no command
    } received[] = {
        {QByteArray("show\0-", 6), QStringLiteral("-")},
        {QByteArray("show\0", 5), std::nullopt},
        {QByteArray("show\0tok\xff", 9), std::nullopt}, // not UTF-8
        {QByteArray("show\0a\0b", 8), std::nullopt},    // a control character
        {QByteArray("show\0", 5) + QByteArray(kMaxActivationToken + 1, 't'), std::nullopt},
        {QByteArray("set-centre\0kwin-17", 18), std::nullopt},
        {QByteArray("\0show", 5), std::nullopt},
        {QByteArray("shows\0kwin-17", 13), std::nullopt},
    };
    // Percent-encoding keeps the NUL bytes visible in the trace.
    for (const auto& r : received) {
        SCOPED_TRACE(r.data.toPercentEncoding().toStdString());
        const std::optional<CommandRequest> request = CommandFromData(r.data);
        ASSERT_EQ(request.has_value(), r.token.has_value());
        if (request) {
            EXPECT_EQ(request->command, Command::Show);
            EXPECT_EQ(request->activationToken, *r.token);
        }
    }
}

} // namespace
