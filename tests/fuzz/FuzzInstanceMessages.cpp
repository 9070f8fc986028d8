// libFuzzer entry for the single-instance channel's messages and replies. Besides the
// sanitizers' checks it holds the decoders to their contracts: a whole message takes exactly its
// header and data and encodes back to the same bytes; a reply read from outside encodes and reads
// back to the same status and text, which holds no control characters; command names are exact.
#include "platform/desktop/InstanceMessages.h"

#include <cstdlib>

namespace {

using namespace platform::instance;

void CheckMessage(QByteArrayView bytes) {
    Message message;
    qsizetype consumed = -1;
    switch (DecodeMessage(bytes, &message, &consumed)) {
    case Parse::Complete:
        if (consumed < kHeaderSize || consumed > bytes.size() ||
            EncodeMessage(message.dwData, message.data) != bytes.first(consumed))
            std::abort();
        if (const std::optional<Command> command = CommandFromName(message.data)) {
            if (CommandName(*command).toUtf8() != message.data)
                std::abort();
        }
        break;
    case Parse::Incomplete:
    case Parse::Invalid:
        if (consumed != -1 || !message.data.isEmpty())
            std::abort();
        break;
    }
}

void CheckReply(QByteArrayView bytes) {
    Reply reply;
    if (DecodeReply(bytes, &reply) != Parse::Complete)
        return;
    for (const QChar c : reply.text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            std::abort();
    }
    Reply again;
    if (DecodeReply(EncodeReply(reply), &again) != Parse::Complete ||
        again.status != reply.status || again.text != reply.text)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    CheckMessage(bytes);
    CheckReply(bytes);
    return 0;
}
