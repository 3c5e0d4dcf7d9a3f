// What an SMTP server sends, cut into lines and replies: the lines must not depend on how the bytes arrive, and
// every code read from them stays in its range.
#include "fuzz/FuzzCheck.h"
#include "mail/SmtpReplyReader.h"

#include <QStringList>

namespace {

using mail::SmtpReplyReader;

// Takes every waiting line after each piece. The status that stops the inner loop stays in *end,
// so after the last piece it tells how the reader stood at the end of the input. With no piece fed
// it remains NeedMore.
QStringList readLines(std::string_view bytes, uint8_t seed, size_t maxPiece, SmtpReplyReader::Status* end)
{
    SmtpReplyReader reader;
    QStringList lines;
    *end = SmtpReplyReader::Status::NeedMore;
    fuzz::feedInPieces(bytes, seed, maxPiece, [&](std::string_view piece) {
        reader.feed(QByteArrayView(piece.data(), qsizetype(piece.size())));
        QString line;
        while ((*end = reader.takeLine(&line)) == SmtpReplyReader::Status::Line)
            lines.append(line);
    });
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input input(data, size);
    const uint8_t seed = input.byte();
    const std::string_view bytes = input.rest();

    SmtpReplyReader::Status wholeEnd {};
    SmtpReplyReader::Status piecesEnd {};
    const QStringList whole = readLines(bytes, 0, bytes.size() + 1, &wholeEnd);
    const QStringList pieces = readLines(bytes, seed, 13, &piecesEnd);
    FUZZ_CHECK(whole == pieces);
    // The final status must match as well: equal lines alone would not show that one way of
    // cutting ends in a different state.
    FUZZ_CHECK(wholeEnd == piecesEnd);

    // Codes are checked on the first line of a reply only. A line that continues() accepts makes
    // the next one part of the same reply, so that one is skipped.
    bool replyStart = true;
    for (const QString& line : whole) {
        FUZZ_CHECK(!line.contains(u'\n'));
        FUZZ_CHECK(line.size() <= SmtpReplyReader::kMaxLineBytes);
        if (replyStart) {
            const int code = SmtpReplyReader::replyCode(line);
            FUZZ_CHECK(code >= 0 && code <= 999);
            FUZZ_CHECK(code == 0 || line.left(3).toInt() == code);
            const std::array<int, 3> enhanced = SmtpReplyReader::enhancedCode(line);
            // A first number of 0 stands for no enhanced code, and then the other two must be 0 as
            // well.
            if (enhanced[0] == 0) {
                FUZZ_CHECK(enhanced[1] == 0 && enhanced[2] == 0);
            } else {
                FUZZ_CHECK(enhanced[0] >= 1 && enhanced[0] <= 9);
                FUZZ_CHECK(enhanced[1] >= 0 && enhanced[1] <= 999);
                FUZZ_CHECK(enhanced[2] >= 0 && enhanced[2] <= 999);
            }
        }
        replyStart = !SmtpReplyReader::continues(line);
    }
    return 0;
}
