// A search results file as the server writes it: read without a crash, never into more hits than the file has
// sections, every path in the client's form, and the same hits when read twice.
#include "client/LxSearchResults.h"
#include "fuzz/FuzzCheck.h"

#include <QFile>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("results.ini"));
    {
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        FUZZ_CHECK(file.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size));
    }
    const TLxSearchResults hits = LoadSearchResults(path);
    // A section needs at least "[0]" and a line end.
    FUZZ_CHECK(hits.size() <= size / 4);
    for (const TLxSearchResult& hit : hits) {
        FUZZ_CHECK(!hit.Path.isEmpty() && hit.Path != QLatin1String(".") && !hit.Path.startsWith(QLatin1String("./")));
        FUZZ_CHECK(hit.Date == hit.Date);
    }
    const TLxSearchResults again = LoadSearchResults(path);
    FUZZ_CHECK(again.size() == hits.size());
    for (size_t i = 0; i < hits.size(); ++i)
        FUZZ_CHECK(again[i].FileName == hits[i].FileName && again[i].Path == hits[i].Path
            && again[i].Size == hits[i].Size && again[i].IsDirectory == hits[i].IsDirectory);
    return 0;
}
