// A LIST listing as a server sends it: cut into lines however the bytes arrive, then every line read.
#include "fuzz/FuzzCheck.h"
#include "platform/ftp/ListingSplitter.h"
#include "session/ftp_parse.h"

#include <QStringList>

// Splits the listing twice, whole and in seeded pieces, and requires equal lines. Then it parses
// each line twice into fresh entries and compares the results.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input input(data, size);
    const uint8_t seed = input.byte();
    const std::string_view bytes = input.rest();

    const auto split = [](std::string_view listing, uint8_t pieceSeed, size_t maxPiece) {
        platform::ftp::ListingSplitter splitter;
        QStringList lines;
        const auto collect = [&](const QString& line) { lines.append(line); };
        fuzz::feedInPieces(listing, pieceSeed, maxPiece, [&](std::string_view piece) {
            splitter.feed(QByteArrayView(piece.data(), qsizetype(piece.size())), collect);
        });
        splitter.finish(collect);
        return lines;
    };
    // The added 1 keeps the piece limit above zero for an empty listing.
    const QStringList whole = split(bytes, 0, bytes.size() + 1);
    FUZZ_CHECK(split(bytes, seed, 17) == whole);

    // A fixed day keeps results independent of the clock, since LIST dates may lack a year.
    const QDate today(2024, 6, 15);
    for (const QString& line : whole) {
        TFtpParse entry;
        const int result = ParseFtpListLine(entry, line, today);
        FUZZ_CHECK(result == 0 || result == 1);
        if (result == 1) {
            FUZZ_CHECK(!entry.Name.isEmpty());
            FUZZ_CHECK(entry.Size >= -1);
        }
        // Keeps no state: the same line reads the same again.
        TFtpParse again;
        FUZZ_CHECK(ParseFtpListLine(again, line, today) == result);
        // Time may be NaN, which is unequal even to itself, so two NaN values are accepted as the
        // same time.
        FUZZ_CHECK(again.Name == entry.Name && again.Size == entry.Size && again.IsDir == entry.IsDir
            && again.IsFile == entry.IsFile && again.Id == entry.Id
            && (again.Time == entry.Time || (again.Time != again.Time && entry.Time != entry.Time)));
    }
    return 0;
}
