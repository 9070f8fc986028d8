#pragma once
// The messages that travel over the single-instance channel, as pure functions so that both
// ends and the fuzzer share one reading of the bytes.
//
// Message (client to running instance), little-endian: dwData (32 bits), cbData (32 bits), then
// cbData bytes of data. dwData = kHandOver: show the window; the data, when not empty, is the
// desktop's activation token the second start was given (HandOverData), with which the window
// may come forward under Wayland; an empty or unfit one (or one not in UTF-8) counts as none.
// dwData = kCommand: data is a command name in ASCII (CommandFromName), for "show" optionally
// followed by a NUL byte and the activation token of the command's sender (CommandData); the
// instance answers with one reply and closes the connection. dwData = kAskKind (data ignored): the
// instance answers Done with the kind of devices it uses (kKindSimulated or kKindDevices), so that
// a tool that has its own idea of the devices asks only a program with the same. Every other dwData
// is ignored and gets no answer.
//
// Reply (running instance to client): version (8 bits, kReplyVersion), status (8 bits,
// ReplyStatus), text length (16 bits, little-endian), then that many bytes of UTF-8 text: one
// line for the user.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace platform::instance {

inline constexpr quint32 kHandOver = 1;
inline constexpr quint32 kCommand = 2;
inline constexpr quint32 kAskKind = 3;
inline constexpr char kKindSimulated[] = "simulated";
inline constexpr char kKindDevices[] = "devices";
inline constexpr int kHeaderSize = 8;          // dwData, cbData
inline constexpr quint32 kMaxData = 64 * 1024; // a longer message is not one of ours
inline constexpr quint8 kReplyVersion = 1;
inline constexpr int kReplyHeaderSize = 4; // version, status, text length
inline constexpr int kMaxReplyText = 1024; // bytes of UTF-8

enum class Parse {
    Incomplete, // more bytes are needed
    Complete,   // one whole message was read
    Invalid,    // the bytes cannot be one of ours; drop the connection
};

struct Message {
    quint32 dwData = 0;
    QByteArray data;
};

QByteArray EncodeMessage(quint32 dwData, const QByteArray& data);
// Reads the message at the start of `buffer`. Complete: `out` holds it and `consumed` (if given)
// the number of bytes it took; bytes after it are left alone. Invalid when cbData exceeds
// kMaxData. `out` is untouched unless Complete.
Parse DecodeMessage(QByteArrayView buffer, Message* out, qsizetype* consumed = nullptr);

enum class ReplyStatus : quint8 {
    Done = 0,    // the command was carried out
    Refused = 1, // not carried out: the text says why (bindings off, unknown command, ...)
    Failed = 2,  // tried, but the device did not do it
};

struct Reply {
    ReplyStatus status = ReplyStatus::Refused;
    QString text;
};

// The text is made one line (control characters become blanks) and cut to kMaxReplyText bytes
// at a character boundary.
QByteArray EncodeReply(const Reply& reply);
// Reads the reply at the start of `buffer`. Invalid: another version, an unknown status, a text
// longer than kMaxReplyText or not UTF-8. Control characters in the text become blanks, so the
// text is safe to print. `out` is untouched unless Complete.
Parse DecodeReply(QByteArrayView buffer, Reply* out);

// The longest activation token passed on, in bytes.
inline constexpr int kMaxActivationToken = 1024;
// `token` when it can be a desktop's activation token (XDG_ACTIVATION_TOKEN): text without
// control characters, at most kMaxActivationToken bytes in UTF-8. A token is opaque to the
// program and may hold blanks and letters of any script (GNOME's name the launched
// application, e.g. "gnome-shell/Центр управления Quivra/11-0-host_TIME42"), so it is passed on
// exactly as it came. Anything else is no token: empty.
QString CleanActivationToken(QStringView token);
// The hand-over's data for `token` (empty for none; UTF-8) and the token read back from it.
QByteArray HandOverData(const QString& token);
QString HandOverToken(QByteArrayView data);

// What a running instance can be asked to do.
enum class Command { SetCentre, ResetCentre, OnOff, BindingsOn, BindingsOff, Show };
inline constexpr std::array<Command, 6> kAllCommands{Command::SetCentre,   Command::ResetCentre,
                                                     Command::OnOff,       Command::BindingsOn,
                                                     Command::BindingsOff, Command::Show};

// "set-centre", "reset-centre", "on-off", "bindings-on", "bindings-off", "show".
QString CommandName(Command command);
// One line on what the command does, for --help.
QString CommandSummary(Command command);
// The command named exactly `name` (no blanks, case as above); nullopt otherwise.
std::optional<Command> CommandFromName(QByteArrayView name);

// A command as the running instance receives it: with "show", the desktop's activation token
// its sender was started with (empty: none), with which the window may come forward.
struct CommandRequest {
    Command command = Command::Show;
    QString activationToken;
};
// A command message's data: the command's name, and for Show with a fit token a NUL byte and
// the token in UTF-8 (as in HandOverData). Other commands carry no token.
QByteArray CommandData(Command command, const QString& activationToken = {});
// Reads a command message's data. Nullopt for an unknown name, for anything after the name of a
// command other than Show, and for a NUL byte after "show" that no fit token (in UTF-8) follows.
std::optional<CommandRequest> CommandFromData(QByteArrayView data);

} // namespace platform::instance
