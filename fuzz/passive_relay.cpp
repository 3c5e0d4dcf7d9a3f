// The proxy relay rewriting what a server sends, read by the client as it reads every reply: the client may
// connect only to ports the relay opened, however the server's bytes arrive and whatever they hold.
#include "fuzz/FuzzCheck.h"
#include "platform/crypto/orvancrypt/PassiveReplyRewriter.h"
#include "platform/ftp/ReplyFramer.h"
#include "platform/ftp/TransferOperation.h"

#include <set>
#include <string>
#include <vector>

namespace {

struct Relayed
{
    std::string out;
    std::vector<int> serverPorts;
};

Relayed relay(std::string_view bytes, uint8_t seed, size_t maxPiece)
{
    Relayed result;
    // Local ports count up from 40000; a server port divisible by 7 finds no free local port.
    orvancrypt::PassiveReplyRewriter rewriter([&](int serverPort) {
        result.serverPorts.push_back(serverPort);
        return serverPort % 7 == 0 ? -1 : 40000 + int(result.serverPorts.size());
    });
    fuzz::feedInPieces(bytes, seed, maxPiece, [&](std::string_view piece) { rewriter.feed(piece, result.out); });
    rewriter.finish(result.out);
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input input(data, size);
    const uint8_t seed = input.byte();
    const std::string_view bytes = input.rest();

    const Relayed whole = relay(bytes, 0, bytes.size() + 1);
    const Relayed pieces = relay(bytes, seed, 11);
    FUZZ_CHECK(pieces.out == whole.out);
    FUZZ_CHECK(pieces.serverPorts == whole.serverPorts);

    std::set<int> opened;
    for (size_t i = 0; i < whole.serverPorts.size(); ++i)
        if (whole.serverPorts[i] % 7 != 0)
            opened.insert(40000 + int(i) + 1);

    platform::ftp::ReplyFramer client;
    client.feed(QByteArrayView(whole.out.data(), qsizetype(whole.out.size())));
    size_t passiveReplies = 0;
    while (const std::optional<platform::ftp::FtpReply> reply = client.next()) {
        if (reply->code != 227)
            continue;
        ++passiveReplies;
        const std::optional<quint16> port = platform::ftp::TransferOperation::passivePort(reply->lastLine);
        FUZZ_CHECK(port && opened.count(*port) == 1);
    }
    // Every 227 the client reads is one the relay rewrote: none passed by it.
    FUZZ_CHECK(passiveReplies == opened.size());
    return 0;
}
