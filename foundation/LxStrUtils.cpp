/*
 * Cuts, joins, tests and converts short texts, each routine working on its arguments alone.
 * LastPathSegment and RemoveParentSegment rest on TextBeforeLast and TextAfterLast, ParseInt64 on
 * ParseInt64Def and SplitToNewList on SplitToList, so a change to one of these reaches its callers
 * too. The Text routines treat an empty separator as not found before Qt is asked, because Qt
 * finds an empty text at every position.
 */
#include "foundation/LxStrUtils.h"

#include "foundation/Format.h"
#include "foundation/Translate.h"
#include "foundation/WrapText.h"

#include <algorithm>

QString LastPathSegment(const QString& S)
{
    return TextAfterLast(QStringLiteral("/"), S);
}

QString ParentPath(const QString& S)
{
    // The slash stays: "/a/b" gives "/a/", and "/a/" gives itself.
    const qsizetype slash = S.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : S.left(slash + 1);
}

QString RemoveParentSegment(const QString& Path)
{
    // Cuts at the last "/", not at the first place where "/" and the last segment occur: "/ab/x/a" would
    // otherwise lose everything after "/a".
    const QString last = TextAfterLast(QStringLiteral("/"), Path);
    // For "/a/b/c" last is "c" and parent "/a/b"; cutting parent once more leaves "/a", and the
    // result is "/a/c". With no parent to remove, both "/a" and "a" give "/a".
    const QString parent = TextBeforeLast(QStringLiteral("/"), Path);
    return TextBeforeLast(QStringLiteral("/"), parent) + QLatin1Char('/') + last;
}

QString CollapseSlashes(const QString& S)
{
    QString result = S;
    // One replace only halves a run: "////" becomes "//" after the first pass, so it repeats until
    // no pair is left.
    while (result.contains(QStringLiteral("//")))
        result.replace(QStringLiteral("//"), QStringLiteral("/"));
    while (result.contains(QStringLiteral("\\\\")))
        result.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
    return result;
}

QString StripTrailingSlashes(const QString& S)
{
    // A path made of slashes alone, "/" included, ends as ''.
    qsizetype end = S.size();
    while (end > 0 && (S.at(end - 1) == QLatin1Char('/') || S.at(end - 1) == QLatin1Char('\\')))
        --end;
    return S.left(end);
}

QString StripPrefix(const QString& Prefix, const QString& S)
{
    if (Prefix.isEmpty() || !S.startsWith(Prefix))
        return S;
    return S.mid(Prefix.size());
}

QString EscapeDoubleDotBlanks(const QString& S)
{
    QString result = S;
    // "a .. b" becomes "a .._b" here and "a_.._b" in the next step.
    result.replace(QStringLiteral(".. "), QStringLiteral(".._"));
    result.replace(QStringLiteral(" .."), QStringLiteral("_.."));
    return result;
}

QString LowerFileExt(const QString& FileName)
{
    const qsizetype dot = FileName.lastIndexOf(QLatin1Char('.'));
    // A dot before the last "/" belongs to a folder, so "/v1.2/readme" has no extension.
    if (dot < 0 || dot < FileName.lastIndexOf(QLatin1Char('/')))
        return QString();
    return FileName.mid(dot).toLower();
}

QString TextBeforeLast(const QString& Sep, const QString& S)
{
    const qsizetype at = Sep.isEmpty() ? -1 : S.lastIndexOf(Sep);
    return at < 0 ? QString() : S.left(at);
}

QString TextAfterLast(const QString& Sep, const QString& S)
{
    const qsizetype at = Sep.isEmpty() ? -1 : S.lastIndexOf(Sep);
    return at < 0 ? S : S.mid(at + Sep.size());
}

QString TextBetween(const QString& StartMarker, const QString& EndMarker, const QString& S)
{
    const qsizetype start = StartMarker.isEmpty() ? -1 : S.indexOf(StartMarker);
    if (start < 0)
        return QString();
    const qsizetype from = start + StartMarker.size();
    const qsizetype end = EndMarker.isEmpty() ? -1 : S.indexOf(EndMarker, from);
    return end < 0 ? S.mid(from) : S.mid(from, end - from);
}

QString GetWord(const QString& S, int N)
{
    // Empty pieces are kept, so two blanks in a row have an empty word between them. Even '' gives
    // one piece, which keeps the upper bound of qBound at 1 or more.
    const QStringList words = S.split(QLatin1Char(' '));
    return words.at(qBound(qsizetype(1), qsizetype(N), words.size()) - 1);
}

QString SubstituteIfEqual(const QString& A, const QString& B, const QString& Replacement)
{
    return A == B ? Replacement : A;
}

QString ExpandLineBreakMarker(const QString& S, const QString& Marker)
{
    if (Marker.isEmpty())
        return S;
    QString result = S;
    return result.replace(Marker, QStringLiteral("\n\r"));
}

QString NormalizeAddressList(const QString& S)
{
    QString result = S;
    result.replace(QLatin1Char(';'), QLatin1Char(','));
    return result.remove(QLatin1Char(' '));
}

QString LineBreaksToHtml(const QString& S)
{
    QString result = S;
    return result.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
}

void SplitToList(QStringList& List, const QString& S, const QString& Sep)
{
    // Qt would cut between the characters for an empty separator; here S stays one piece.
    List = Sep.isEmpty() ? QStringList { S } : S.split(Sep);
}

int SplitToNewList(const QString& Sep, const QString& S, QStringList& List)
{
    SplitToList(List, S, Sep);
    return int(List.size());
}

QString WrapLines(const QString& S, int Column)
{
    return WrapText(S, Column);
}

qint64 ParseInt64Def(const QString& S, qint64 Default)
{
    qsizetype at = 0;
    while (at < S.size() && S.at(at) == QLatin1Char(' '))
        ++at;
    const QStringView number = QStringView(S).mid(at);
    const qsizetype firstDigit
        = (!number.isEmpty() && (number.front() == QLatin1Char('+') || number.front() == QLatin1Char('-'))) ? 1 : 0;
    // A text that is empty, all blanks or a lone sign has no digit and gives the default.
    if (number.size() == firstDigit)
        return Default;
    // Only the digits 0 to 9 pass, so a trailing blank, which toLongLong would accept, gives the
    // default.
    for (qsizetype i = firstDigit; i < number.size(); ++i) {
        if (number.at(i).unicode() < '0' || number.at(i).unicode() > '9')
            return Default;
    }
    bool ok = false;
    const qint64 value = number.toLongLong(&ok, 10);
    // With the form already checked, ok is false only for a number beyond 64 bits, such as
    // 9223372036854775808.
    return ok ? value : Default;
}

qint64 ParseInt64(const QString& S)
{
    // The text "-1" gives the same result as a text that is no number; ParseInt64Def lets the
    // caller choose another mark.
    return ParseInt64Def(S, -1);
}

QString BoolToText(bool B)
{
    return B ? QStringLiteral("true") : QStringLiteral("false");
}

bool ParseStrictBool(const QString& S, bool& Error)
{
    const QString lower = S.toLower();
    // Error is written on every call. The result is false for "false" and for a bad text alike, so
    // only Error tells them apart.
    Error = false;
    if (lower == QLatin1String("true"))
        return true;
    if (lower != QLatin1String("false"))
        Error = true;
    return false;
}

bool IsValidName(const QString& S)
{
    // Letters and digits of any script pass, not only ASCII. The test sees single UTF-16 units, so
    // a character stored as a surrogate pair fails.
    return std::all_of(S.begin(), S.end(), [](QChar c) {
        return c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('.') || c == QLatin1Char('_');
    });
}

bool IsEmailAddress(const QString& S)
{
    return S.indexOf(QLatin1Char('@')) > 0 && S.indexOf(QLatin1Char('.')) > 0;
}

QString FormatByteSize(qint64 Size)
{
    constexpr qint64 kilo = 1024;
    constexpr qint64 mega = kilo * 1024;
    constexpr qint64 giga = mega * 1024;
    // Negative sizes also end here and are shown in bytes.
    if (Size < kilo)
        return Format(_("%d bytes"), { Size });
    // 1536 gives 1536 / 1024, "1.50 kB". The unit is chosen before rounding, so 1048575, one below
    // a megabyte, shows as "1024.00 kB".
    const auto scaled = [&](qint64 unit, const QString& name) {
        return Format(QStringLiteral("%.2f"), { double(Size) / double(unit) }) + QLatin1Char(' ') + name;
    };
    if (Size < mega)
        return scaled(kilo, _("kB"));
    if (Size < giga)
        return scaled(mega, _("MB"));
    return scaled(giga, _("GB"));
}

QString ShortenToWidth(const QString& S, const std::function<int(const QString&)>& TextWidth, int MaxWidth)
{
    QString result = S;
    qsizetype kept = S.size();
    // The first test measures S itself, so a text that fits gets no dots. After that one more
    // character is dropped each turn and the text is measured with its dots; kept falls to 0 and
    // ends the loop even when "..." is too wide.
    while (kept > 0 && TextWidth(result) > MaxWidth) {
        --kept;
        result = S.left(kept) + QStringLiteral("...");
    }
    return result;
}
