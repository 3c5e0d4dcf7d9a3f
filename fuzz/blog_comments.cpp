// An entry's "comments.txt": every line reads without a crash into a comment whose name and address hold no "|"
// and whose text holds no "[br]" once read; the line written from it reads back the same comment.
#include "blog/BlogText.h"
#include "blog/LxBlogComment.h"
#include "fuzz/FuzzCheck.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray file(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const QString& line : blog::fileLines(file)) {
        const TLxBlogComment comment = TLxBlogComment::FromLine(line);
        FUZZ_CHECK(!comment.Name.contains(QLatin1Char('|')) && !comment.EMail.contains(QLatin1Char('|')));
        FUZZ_CHECK(!comment.GetText().contains(QStringLiteral("[br]"), Qt::CaseInsensitive));

        const TLxBlogComment again = TLxBlogComment::FromLine(comment.Line());
        FUZZ_CHECK(again.Name == comment.Name && again.EMail == comment.EMail);
        FUZZ_CHECK(again.StoredText() == comment.StoredText());
        if (std::abs(comment.Time - 25569) < 1e6)
            FUZZ_CHECK(blog::unixSeconds(again.Time) == blog::unixSeconds(comment.Time));

        // The text as an editor gives it back stores the same line breaks.
        TLxBlogComment edited = comment;
        edited.SetText(comment.GetText());
        FUZZ_CHECK(edited.StoredText().compare(comment.StoredText(), Qt::CaseInsensitive) == 0);
        FUZZ_CHECK(!edited.Line().contains(QLatin1Char('\r')) && !edited.Line().contains(QLatin1Char('\n')));
    }
    return 0;
}
