/*
 * Reads the server's search results from an ini file into TLxSearchResult records and works out
 * how they appear in a list. LoadSearchResults brings each path into the client's form through
 * NormalizeSearchPath, and the later steps build on that form: IsListedSearchHit decides by path
 * which hits are listed, SearchHitDisplay derives icon, caption and folder from it, and
 * SortSearchRows compares it for the folder column. Sorting works on the raw hit values, not on
 * the display texts.
 */
#include "client/LxSearchResults.h"

#include "foundation/LxDateUtils.h"
#include "foundation/LxStrUtils.h"
#include "foundation/Translate.h"
#include "mail/MailConfigValues.h"
#include "platform/ini/IniFile.h"
#include "session/ListedFiles.h"
#include "session/ServerNames.h"
#include "session/Session.h"

#include <QCollator>
#include <QMimeDatabase>

#include <algorithm>
#include <map>

namespace {

const QString kGeneral = QStringLiteral("general");

// An ini Boolean as the server writes it: a number (0 is false) or "true"/"false" in any case.
bool readFlag(const platform::ini::IniFile& ini, const QString& Section, const QString& Key)
{
    // The words are tried before the number. A missing key gives an empty text that matches
    // neither word, and the number then falls back to 0, so the flag is false.
    const QString text = ini.value(Section, Key, QString()).trimmed();
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    return mail::readNumber(ini, Section, Key).value_or(0) != 0;
}

} // namespace

TLxSearchResults LoadSearchResults(const QString& FileName)
{
    platform::ini::IniFile ini;
    if (ini.load(FileName) != platform::ini::IniFile::LoadResult::Read)
        return {};
    // Without a readable count this is 0, no section number lies below it, and the result is
    // empty.
    const qint64 count = mail::readNumber(ini, kGeneral, QStringLiteral("count")).value_or(0);
    // The hits' sections by number, found among the sections the file holds: a count far beyond them (the server's
    // word, not ours) costs nothing.
    std::map<qint64, QString> numbered;
    for (const QString& section : ini.sections()) {
        bool ok = false;
        const qint64 number = section.toLongLong(&ok);
        // The comparison with QString::number refuses spellings that toLongLong accepts, such as
        // "02" or "+2", so a number stands for one section at most. With count 3, sections "0" and
        // "2" are taken, "3" and "02" are not.
        if (ok && number >= 0 && number < count && section == QString::number(number))
            numbered.emplace(number, section);
    }
    TLxSearchResults results;
    results.reserve(numbered.size());
    // The map runs in numeric order, so section 2 comes before section 10 wherever they stand in
    // the file.
    for (const auto& [number, section] : numbered) {
        TLxSearchResult hit;
        hit.ResultType = mail::readInteger(ini, section, QStringLiteral("type"), 0);
        hit.FileName = ini.value(section, QStringLiteral("filename"), QString());
        hit.Path = client::NormalizeSearchPath(ini.value(section, QStringLiteral("path"), QString()));
        hit.Size = mail::readNumber(ini, section, QStringLiteral("size")).value_or(0);
        hit.Date = CTimeToDateTime(ini.value(section, QStringLiteral("date"), QString()));
        hit.IsDirectory = readFlag(ini, section, QStringLiteral("isDirectory"));
        results.push_back(hit);
    }
    return results;
}

namespace client {

QString NormalizeSearchPath(const QString& Path)
{
    if (Path.isEmpty() || Path == QLatin1String("."))
        return QStringLiteral("/");
    if (Path.startsWith(QLatin1String("./")))
        return QLatin1Char('/') + Path.mid(2);
    return Path;
}

bool IsListedSearchHit(const TLxSearchResult& Hit, const QString& Text)
{
    // This path has no leading "/" and comes through NormalizeSearchPath unchanged. A Text of "*"
    // is empty without its wildcards, and an empty text is contained in any caption, so the hit is
    // listed.
    if (Hit.Path == QLatin1String("Inbox")) {
        QString plain = Text;
        plain.remove(QLatin1Char('*')).remove(QLatin1Char('?'));
        return _("Inbox").contains(plain, Qt::CaseInsensitive);
    }
    return !Hit.Path.startsWith(QLatin1String("/._myblog_")) && !Hit.Path.startsWith(QLatin1String("/._mywebfiles_"));
}

SearchHitTexts SearchHitDisplay(const session::Session& Core, const TLxSearchResult& Hit)
{
    // One "/" means the home folder itself or a folder directly in it: "/" and "/a" count, "/a/b"
    // does not.
    const bool topLevel = Hit.Path.count(QLatin1Char('/')) == 1;
    SearchHitTexts texts;

    const QString iconName = TextAfterLast(QStringLiteral("/"), Hit.FileName.isEmpty() ? Hit.Path : Hit.FileName);
    // Tested before IsDirectory, because a special folder is a folder too and would otherwise get
    // the plain folder icon.
    if (topLevel && Core.SpecialFolders.contains(iconName))
        texts.Icon = { FileIcon::Own, iconName };
    else if (Hit.IsDirectory)
        texts.Icon = { FileIcon::Folder, QString() };
    else if (session::IsMp3(iconName))
        texts.Icon = { FileIcon::Own, QStringLiteral(".mp3") };
    else {
        // MatchExtension judges by the name alone; the file lies on the server, so there is no
        // local content to look at.
        static const QMimeDatabase types;
        texts.Icon = { FileIcon::FileType, types.mimeTypeForFile(iconName, QMimeDatabase::MatchExtension).name() };
    }

    QString folder = Hit.Path;
    if (topLevel) {
        const qsizetype slash = folder.lastIndexOf(QLatin1Char('/'));
        folder = folder.left(slash) + QLatin1Char('/') + session::ToDisplayNames(Core, folder.mid(slash + 1), true);
    }
    folder = session::ToDisplayNames(Core, folder, true);
    texts.Caption = Hit.FileName;
    // A folder hit's path is its own, so the last segment becomes the caption and the rest the
    // folder: "/a/b" gives "b" in "/a". For "/a" the slash is at 0 and nothing is left before it,
    // hence the explicit "/".
    if (Hit.IsDirectory) {
        const qsizetype slash = folder.lastIndexOf(QLatin1Char('/'));
        texts.Caption = folder.mid(slash + 1);
        folder = slash > 0 ? folder.left(slash) : QStringLiteral("/");
    } else {
        texts.SizeText = FormatByteSize(Hit.Size);
    }
    texts.Folder = folder;
    texts.ModifiedText = ServerTimeToLocalText(Hit.Date, Core.session.ServerTimeDelta);
    return texts;
}

void SortSearchRows(std::vector<SearchRow>& Rows, int Column, bool Ascending)
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    const auto order = [&](const TLxSearchResult& A, const TLxSearchResult& B) {
        switch (Column) {
        case scName:
            return collator.compare(A.FileName, B.FileName);
        case scFolder:
            return collator.compare(A.Path, B.Path);
        case scSize:
            // The larger size yields -1 and so comes first when Ascending. Comparing instead of
            // subtracting avoids squeezing a 64-bit difference into an int.
            return B.Size < A.Size ? -1 : (B.Size > A.Size ? 1 : 0);
        case scModified:
            return B.Date < A.Date ? -1 : (B.Date > A.Date ? 1 : 0);
        default:
            // An unknown column makes all rows equal, and the stable sort then leaves them as they
            // are.
            return 0;
        }
    };
    std::stable_sort(Rows.begin(), Rows.end(), [&](const SearchRow& A, const SearchRow& B) {
        // Descending tests for > 0 instead of negating the ascending test: equal rows must give
        // false both ways, or std::stable_sort's ordering requirement is broken.
        const int result = order(A.Hit, B.Hit);
        return Ascending ? result < 0 : result > 0;
    });
}

int SteppedListFontSize(int Size, const QString& Text)
{
    // The limits are tested before the step: 12 still grows to 13 and 13 stays, 8 shrinks to 7 and
    // 7 stays.
    if (Text == QLatin1String("+") && Size <= 12)
        return Size + 1;
    if (Text == QLatin1String("-") && Size > 7)
        return Size - 1;
    return Size;
}

} // namespace client
