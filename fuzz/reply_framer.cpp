// The control connection as a server sends it: the replies must not depend on how the bytes arrive.
#include "fuzz/FuzzCheck.h"
#include "platform/ftp/ReplyFramer.h"

#include <vector>

namespace {

// Drains the framer after each piece, so a reply is taken as soon as it is complete and the state
// left for the next piece is only that of an unfinished one.
std::vector<platform::ftp::FtpReply> frame(std::string_view bytes, uint8_t seed, size_t maxPiece)
{
    platform::ftp::ReplyFramer framer;
    std::vector<platform::ftp::FtpReply> replies;
    fuzz::feedInPieces(bytes, seed, maxPiece, [&](std::string_view piece) {
        framer.feed(QByteArrayView(piece.data(), qsizetype(piece.size())));
        while (std::optional<platform::ftp::FtpReply> reply = framer.next())
            replies.push_back(std::move(*reply));
    });
    return replies;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input input(data, size);
    const uint8_t seed = input.byte();
    const std::string_view bytes = input.rest();

    // The piece limit is one above the input's length, so it is at least 1 even for empty input.
    // This run is the reference the cut-up one is held against.
    const std::vector<platform::ftp::FtpReply> whole = frame(bytes, 0, bytes.size() + 1);
    const std::vector<platform::ftp::FtpReply> pieces = frame(bytes, seed, 13);
    // Must come before the loop, which indexes both lists by the positions of the first.
    FUZZ_CHECK(pieces.size() == whole.size());
    for (size_t i = 0; i < whole.size(); ++i) {
        FUZZ_CHECK(pieces[i].code == whole[i].code);
        FUZZ_CHECK(pieces[i].lastLine == whole[i].lastLine);
        FUZZ_CHECK(pieces[i].lines == whole[i].lines);
        const platform::ftp::FtpReply& reply = whole[i];
        // Code 0 is allowed beside 100 to 599, and such a reply is exempt from the check on its
        // last line below.
        FUZZ_CHECK(reply.code == 0 || (reply.code >= 100 && reply.code <= 599));
        FUZZ_CHECK(!reply.lines.isEmpty());
        // A reply ends at a line with its own code.
        if (reply.code != 0)
            FUZZ_CHECK(reply.lastLine.startsWith(QString::number(reply.code)));
    }
    return 0;
}
