/*
 * Writes and reads the line-based text that names server entries for copy, cut and drop. CopyText
 * and CutText build it through the same line joiner; ParseClipboardText takes it apart again,
 * first finding the base folder and then testing each entry against it. EntryPath is the shared
 * rule for how a folder and a name form a path, and the parser relies on it to recognise a direct
 * child. SaveCopyFile stores such a text on disk.
 */
#include "client/ClipboardText.h"

#include "foundation/LxStrUtils.h"

#include <QCollator>
#include <QSaveFile>

#include <algorithm>

namespace client {

namespace {

const QString kBaseDirKey = QStringLiteral("basedir=");
const QString kLineEnd = QStringLiteral("\r\n");

// The last line gets its CR LF too, so a split at line ends yields one empty piece at the end,
// which the parser skips.
QString joinLines(const QStringList& Lines)
{
    QString text;
    for (const QString& line : Lines)
        text += line + kLineEnd;
    return text;
}

// Compares whole segments, so "/docs/a..b" passes while "/docs/../b" does not.
bool hasDotSegment(const QString& Path)
{
    const QStringList segments = Path.split(QLatin1Char('/'));
    return std::any_of(segments.begin(), segments.end(),
        [](const QString& Segment) { return Segment == QLatin1String(".") || Segment == QLatin1String(".."); });
}

// Whether Path names an entry of BaseDir itself, by a name that a listing could have given.
bool isDirectlyBelow(const QString& Path, const QString& BaseDir)
{
    // Rebuilds the path from the base folder and the last segment and compares: with base "/docs",
    // "/docs/a.txt" matches, but "/docs/sub/a.txt" is rebuilt as "/docs/a.txt" and fails.
    const QString name = LastPathSegment(Path);
    return !name.isEmpty() && !hasDotSegment(Path) && !hasDotSegment(BaseDir) && EntryPath(BaseDir, name) == Path;
}

} // namespace

QString EntryPath(const QString& BaseDir, const QString& Name)
{
    // The added slash may double one that is already there: "/" and "a.txt" give "//a.txt",
    // collapsed to "/a.txt".
    return CollapseSlashes(BaseDir + QLatin1Char('/') + Name);
}

QString CopyText(const QString& BaseDir, const std::vector<ClipboardEntry>& Names)
{
    QStringList lines;
    for (const ClipboardEntry& entry : Names)
        lines.append(CollapseSlashes(entry.Path) + (entry.IsFolder ? QStringLiteral("=D") : QStringLiteral("=F")));
    lines.append(kBaseDirKey + BaseDir);
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // The base line is sorted among the entries, so a reader cannot expect it at a fixed place.
    // Lines that compare equal keep the order they came in.
    std::stable_sort(lines.begin(), lines.end(),
        [&collator](const QString& A, const QString& B) { return collator.compare(A, B) < 0; });
    return joinLines(lines);
}

QString CutText(const QString& BaseDir, const QStringList& Paths)
{
    QStringList lines { kBaseDirKey + BaseDir };
    for (const QString& path : Paths)
        lines.append(CollapseSlashes(path) + QStringLiteral("=F"));
    return joinLines(lines);
}

ClipboardContent ParseClipboardText(const QString& Text)
{
    QString text = Text;
    // CR LF has to go first; replacing lone CRs before it would turn each line end into two.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList lines = text.split(QLatin1Char('\n'));

    // Found in a pass of its own, because entries may stand before it and each needs the base
    // folder for its check.
    const auto baseLine
        = std::find_if(lines.begin(), lines.end(), [](const QString& Line) { return Line.startsWith(kBaseDirKey); });
    if (baseLine == lines.end())
        return {};
    ClipboardContent content;
    content.BaseDir = baseLine->mid(kBaseDirKey.size());
    if (content.BaseDir.isEmpty() || content.BaseDir.contains(QChar(0)))
        return {};

    for (const QString& line : lines) {
        if (line.startsWith(kBaseDirKey) || line.contains(QChar(0)))
            continue;
        // "/docs/a=b.txt=F" splits into "/docs/a=b.txt" and "F". A line without "=" gives -1 and
        // one with nothing before it gives 0; both are skipped.
        const qsizetype split = line.lastIndexOf(QLatin1Char('='));
        if (split <= 0)
            continue;
        // Collapsed before the check, since EntryPath yields collapsed paths and the comparison is
        // exact.
        const QString path = CollapseSlashes(line.left(split));
        const QString mark = line.mid(split + 1);
        if ((mark != QLatin1String("D") && mark != QLatin1String("F")) || !isDirectlyBelow(path, content.BaseDir))
            continue;
        content.Entries.push_back({ path, mark == QLatin1String("D") });
    }
    return content;
}

bool SaveCopyFile(const QString& Folder, const QString& Text)
{
    QSaveFile file(Folder + QStringLiteral("/copy.dat"));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The result needs no check here: QSaveFile remembers a write error, and commit() then returns
    // false and leaves the old file in place.
    file.write(Text.toUtf8());
    return file.commit();
}

} // namespace client
