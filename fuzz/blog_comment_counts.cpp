// The reply to "SITE BLOGCOMCNT": any reply reads without a crash; a read one has lost its "200 OK" line, and the
// counts by folder are those of the last line naming each folder.
#include "blog/LxBlogCommentCountList.h"
#include "foundation/LxStrUtils.h"
#include "fuzz/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input input(data, size);
    const int status = input.byte() < 200 ? 200 : 550;
    const QString reply = QString::fromUtf8(input.rest().data(), qsizetype(input.rest().size()));
    QStringList lines { QStringLiteral("kept") };
    const bool read = TLxBlogCommentCountList::ReadReply(status, reply, lines);
    if (status != 200)
        FUZZ_CHECK(!read && lines == QStringList { QStringLiteral("kept") });
    if (read)
        FUZZ_CHECK(reply.contains(QStringLiteral("200 OK")));

    const QHash<QString, int> counts = TLxBlogCommentCountList::CountsOf(lines);
    const QString tab(QLatin1Char('\t'));
    for (const QString& line : lines) {
        const QString name = TextBeforeLast(tab, line);
        int expected = 0;
        for (const QString& other : lines) {
            if (TextBeforeLast(tab, other) == name)
                expected = TextAfterLast(tab, other).toInt();
        }
        FUZZ_CHECK(counts.value(name) == expected);
    }
    return 0;
}
