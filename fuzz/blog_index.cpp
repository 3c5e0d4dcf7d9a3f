// The blog's ".blogIndex": every line reads without a crash, names its folder by the bytes after its third "|", and
// a line written from what was read reads back the same.
#include "blog/BlogIndex.h"
#include "blog/BlogText.h"
#include "fuzz/FuzzCheck.h"

#include <cmath>

namespace {

// Times this far from 1970 survive the trip through a date-time value to the second.
bool ordinary(TDateTime Value)
{
    return std::abs(Value - 25569) < 1e6;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray file(reinterpret_cast<const char*>(data), qsizetype(size));
    const TDateTime listed = blog::fromUnixSeconds(1136073600);
    for (const QByteArray& line : blog::byteLines(file)) {
        FUZZ_CHECK(!line.contains('\r') && !line.contains('\n'));
        const blog::IndexRecord record = blog::readIndexLine(line, listed);
        FUZZ_CHECK(record.HasFolderName == (line.count('|') >= 3));
        if (!record.HasFolderName) {
            FUZZ_CHECK(record.FolderName.isEmpty() && record.Modified == listed && !record.Published);
            continue;
        }
        FUZZ_CHECK(line.endsWith(record.FolderName));
        FUZZ_CHECK(record.Published == (line.split('|').value(2) == "1"));
        const QString title = QString::fromUtf8(record.FolderName);
        if (title.toUtf8() != record.FolderName || !ordinary(record.Created) || !ordinary(record.Modified))
            continue;
        const blog::IndexRecord again
            = blog::readIndexLine(blog::indexLine(record.Created, record.Modified, record.Published, title), listed);
        FUZZ_CHECK(again.HasFolderName && again.FolderName == record.FolderName);
        FUZZ_CHECK(again.Published == record.Published);
        FUZZ_CHECK(blog::unixSeconds(again.Created) == blog::unixSeconds(record.Created));
        FUZZ_CHECK(blog::unixSeconds(record.Modified) == 0
            || blog::unixSeconds(again.Modified) == blog::unixSeconds(record.Modified));
    }
    return 0;
}
