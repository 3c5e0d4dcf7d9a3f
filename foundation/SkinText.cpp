#include "foundation/SkinText.h"

#include "foundation/LxStrUtils.h"

#include <QStringList>

namespace foundation {

namespace {

const QString ellipsis = QStringLiteral("...");

bool isSeparator(QChar c)
{
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
}

// "C:" of a Windows path, or the empty root of an absolute path: what stays in front of "..." for as long as
// there is room.
qsizetype rootLength(const QString& path)
{
    if (path.size() >= 2 && path.at(1) == QLatin1Char(':') && path.at(0).isLetter())
        return 2;
    return 0;
}

} // namespace

QString MinimizeName(const QString& FileName, const TextWidth& Measure, int MaxWidth)
{
    if (Measure(FileName) <= MaxWidth)
        return FileName;

    qsizetype nameStart = FileName.size();
    while (nameStart > 0 && !isSeparator(FileName.at(nameStart - 1)))
        --nameStart;
    if (nameStart == 0)
        return ShortenToWidth(FileName, Measure, MaxWidth);

    const QChar separator = FileName.at(nameStart - 1);
    const QString name = FileName.mid(nameStart);
    // What stays in front of "...": the drive and the root separator of an absolute path; nothing for a relative
    // one, which must not come out looking absolute.
    qsizetype prefixLength = rootLength(FileName);
    if (prefixLength < nameStart && isSeparator(FileName.at(prefixLength)))
        ++prefixLength;
    const QString prefix = FileName.left(prefixLength);
    QString rest = FileName.mid(prefixLength, nameStart - prefixLength);

    while (!rest.isEmpty()) {
        qsizetype next = 0;
        while (next < rest.size() && !isSeparator(rest.at(next)))
            ++next;
        rest = rest.mid(next + 1);
        const QString candidate = prefix + ellipsis + separator + rest + name;
        if (Measure(candidate) <= MaxWidth)
            return candidate;
    }
    const QString withoutRoot = ellipsis + separator + name;
    if (Measure(withoutRoot) <= MaxWidth)
        return withoutRoot;
    return ShortenToWidth(name, Measure, MaxWidth);
}

QString LabelDrawText(
    const QString& Caption, bool ShortenCaption, bool MinimizePath, int Width, const TextWidth& Measure)
{
    if (ShortenCaption)
        return ShortenToWidth(Caption, Measure, Width);
    if (MinimizePath)
        return MinimizeName(Caption, Measure, Width);
    return Caption;
}

QString SkinLabelText(const QString& Text, int ObjectWidth, const TextWidth& Measure)
{
    qsizetype split = Text.indexOf(QLatin1Char(':'));
    if (split < 0)
        return MinimizeName(Text, Measure, ObjectWidth);
    ++split;
    if (split < Text.size() && Text.at(split) == QLatin1Char(' '))
        ++split;
    const QString caption = Text.left(split);
    const QString value = Text.mid(split);
    if (value.isEmpty())
        return caption;
    return caption + MinimizeName(value, Measure, ObjectWidth - Measure(caption));
}

int SpeedButtonWidth(int GlyphWidth, int ToolbarImageWidth, int CaptionWidth, int Margin)
{
    return (GlyphWidth > 0 ? GlyphWidth : ToolbarImageWidth) + CaptionWidth + Margin;
}

} // namespace foundation
