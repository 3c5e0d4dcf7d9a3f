/*
 * Keeps one blog entry in step with its folder on the server. Load lists the folder, sorts its
 * files into pictures, comments and body parts, joins the parts into one body and reads the
 * metadata. Save creates the folder or renames it to match the title, then uploads metadata and
 * body. FolderName links the two: empty means that the entry has no folder yet, and ChangeToFolder
 * then refuses. Names are set on the shared FTP client before the command that uses them, so the
 * order of these lines matters.
 */
#include "blog/LxBlogEntry.h"

#include "blog/BlogIndex.h"
#include "blog/BlogSession.h"
#include "blog/BlogText.h"
#include "blog/LxBlogComment.h"
#include "blog/LxBlogEntryList.h"
#include "blog/LxBlogPicture.h"
#include "blog/LxBlogServerNotifier.h"
#include "blog/LxBlogTime.h"
#include "foundation/LxDebugUtils.h"
#include "foundation/Translate.h"
#include "platform/clock/Clock.h"
#include "platform/shell/Launcher.h"
#include "session/LxFtpClient.h"
#include "session/ftp_parse.h"

#include <QBuffer>
#include <QDate>
#include <QUrl>

#include <set>

// The title rule. A title names the entry's folder, so it holds only letters and digits and the 24 characters
// below, and is none of "", "." and ".." (a folder of that name would be the blog folder or the home). A duplicate
// is another entry of the owner list, neither this one nor the one it is a copy of, with exactly the same title.
// The first entry of the list is tested before the characters and the others after them.

namespace {

const QString kBlogFolder = QStringLiteral("._myblog_");
const QString kBodyFile = QStringLiteral("bodyText.txt");
const QString kMergeFile = QStringLiteral("bodyText.tmp");
const QString kMetaDataFile = QStringLiteral(".metaData");

bool allowedTitleCharacter(QChar C)
{
    static const QString others = QStringLiteral(u" !#¤&()=@£$€{}´^¨,.-_¿¡'");
    return C.isLetterOrNumber() || others.contains(C);
}

bool titleCharactersValid(const QString& Title)
{
    if (Title.isEmpty() || Title == QLatin1String(".") || Title == QLatin1String(".."))
        return false;
    return std::all_of(Title.begin(), Title.end(), allowedTitleCharacter);
}

// A folder name that stays inside the blog folder.
bool plainFolderName(const QByteArray& Name)
{
    return !Name.isEmpty() && Name != "." && Name != ".." && !Name.contains('/');
}

bool hasSuffix(const QString& Name, const char* Suffix)
{
    return Name.endsWith(QLatin1String(Suffix), Qt::CaseInsensitive);
}

bool isPictureName(const QString& Name)
{
    return hasSuffix(Name, ".jpg") || hasSuffix(Name, ".jpeg") || hasSuffix(Name, ".png") || hasSuffix(Name, ".gif");
}

// Ends each line with CR LF, the last one too, so that joined parts do not run into each other and
// the merge can compare them as text: files "a" and "b" join to two lines, not to "ab".
QString bodyText(const QByteArray& File)
{
    QString text;
    for (const QString& line : blog::fileLines(File))
        text += line + QStringLiteral("\r\n");
    return text;
}

} // namespace

TLxBlogEntry::TLxBlogEntry(blog::BlogSession& Blog, TLxBlogEntryList* Owner_)
    : Owner(Owner_)
    , Pictures(*this)
    , Created(blog::serverNow(Blog))
    , Modified(Created)
    , Comments(*this)
    , MetaData(Created)
    , FBlog(&Blog)
{
    const QString untitled = _("Untitled Blog Entry");
    Title = untitled;
    if (!Owner)
        return;
    // With "Untitled Blog Entry" and "Untitled Blog Entry (2)" in the list, the loop stops at
    // "(3)".
    for (int n = 2; CheckTitle() == TitleDuplicate; ++n)
        Title = untitled + QStringLiteral(" (") + QString::number(n) + QLatin1Char(')');
}

TLxBlogEntry::~TLxBlogEntry() = default;

void TLxBlogEntry::Assign(const TLxBlogEntry& Source)
{
    if (&Source == this)
        return;
    // The copy remembers its original, so that CheckTitle lets it keep the title. When the edited
    // copy is assigned back, the original does not take a pointer to it, which would dangle once
    // the copy is gone.
    if (Source.CopiedFrom != this)
        CopiedFrom = &Source;
    FBlog = Source.FBlog;
    Owner = Source.Owner;
    Title = Source.Title;
    Body = Source.Body;
    Created = Source.Created;
    Modified = Source.Modified;
    Published = Source.Published;
    FolderName = Source.FolderName;
    Size = Source.Size;
    Pictures.Assign(Source.Pictures);
    Comments.Assign(Source.Comments);
}

bool TLxBlogEntry::ChangeToFolder()
{
    const blog::BlogSession::Span span(*FBlog);
    if (!plainFolderName(FolderName)) {
        DebugTrace(QStringLiteral("TLxBlogEntry.ChangeToFolder: the entry has no folder of its own"));
        return false;
    }
    TLxFtpClient& ftp = FBlog->ftp();
    ftp.SetHostDirName(QStringLiteral("~"));
    if (!FBlog->Cwd())
        return false;
    ftp.SetHostDirName(kBlogFolder + QLatin1Char('/') + blog::wireName(FolderName));
    ftp.SetHostFileName(QString());
    return FBlog->Cwd();
}

bool TLxBlogEntry::Load()
{
    const blog::BlogSession::Span span(*FBlog);
    Body.clear();
    Comments.Clear();
    Pictures.Clear();
    MetaData.ListA.clear();
    MetaData.ListB.clear();
    return LoadFolder();
}

bool TLxBlogEntry::LoadFolder()
{
    TLxFtpClient& ftp = FBlog->ftp();
    QBuffer listing;
    listing.open(QIODevice::WriteOnly);
    ftp.SetLocalStream(&listing);
    const bool listed = ChangeToFolder() && FBlog->Dir();
    // The client must not keep a pointer to the local buffer, so it is taken back whether the
    // listing worked or not.
    ftp.SetLocalStream(nullptr);
    if (!listed)
        return false;

    struct Listed
    {
        QString Name;
        qint64 Size;
    };
    std::vector<Listed> files;
    const QDate today = FBlog->clock().now().date();
    for (const QByteArray& line : blog::byteLines(listing.data())) {
        TFtpParse parsed;
        if (ParseFtpListLine(parsed, blog::wireName(line), today) == 1 && !parsed.IsDir
            && !parsed.Name.contains(QLatin1Char('/')))
            files.push_back({ parsed.Name, parsed.Size });
    }
    // Gathered before the sorting, as a thumbnail may be listed ahead of its picture. ".a.jpg" is
    // left out only when "a.jpg" is there too; alone it counts as a picture.
    std::set<QString> pictureNames;
    for (const Listed& file : files) {
        if (isPictureName(file.Name))
            pictureNames.insert(file.Name);
    }

    QStringList parts;
    bool interrupted = false;
    // The order of the tests matters: "comments.txt" would otherwise pass as a body part, be
    // joined into the body and could be deleted by the merge. Every other ".txt" file is a part,
    // "bodyText.txt" included. Names that fit no test, such as ".metaData", are passed over.
    for (const Listed& file : files) {
        if (file.Name.compare(QLatin1String("comments.txt"), Qt::CaseInsensitive) == 0) {
            Comments.FileSize = file.Size;
        } else if (file.Name == kMergeFile) {
            interrupted = true;
        } else if (hasSuffix(file.Name, ".txt")) {
            parts.append(file.Name);
        } else if (isPictureName(file.Name)) {
            // The server's thumbnail of another picture.
            if (file.Name.startsWith(QLatin1Char('.')) && pictureNames.count(file.Name.mid(1)))
                continue;
            Pictures.Add(std::make_unique<TLxBlogPicture>(*this, file.Size, blog::nameBytes(file.Name)));
        }
    }

    if (!MergeBodyParts(parts, interrupted))
        return false;

    QByteArray metaData;
    if (FBlog->GetBytes(kMetaDataFile, metaData)) {
        MetaData.Read(metaData);
    } else if (!FBlog->LastFailureWasMissing()) {
        // Saved over, the lists it holds would be lost.
        DebugTrace(QStringLiteral("TLxBlogEntry.Load: .metaData could not be read"));
        return false;
    }
    return true;
}

// Joins the body parts into one file. Parts "x" and "y" are written together to "bodyText.tmp",
// then deleted, and the copy is renamed to "bodyText.txt", so that the whole body is on the server
// at each step, in the parts or in the copy. All parts are fetched before anything is changed, so
// a failed fetch leaves the folder as it was.
bool TLxBlogEntry::MergeBodyParts(const QStringList& Parts, bool Interrupted)
{
    QString remaining;
    for (const QString& part : Parts) {
        QByteArray file;
        if (!FBlog->GetBytes(part, file))
            return false;
        remaining += bodyText(file);
    }
    TLxFtpClient& ftp = FBlog->ftp();
    const auto finishMerge = [&] {
        // Deleting in the order of joining leaves a tail of the copy at each stop, which is what a
        // later load looks for: with "x" gone, "xy" still ends with "y".
        for (const QString& part : Parts) {
            ftp.SetHostFileName(part);
            if (!FBlog->Dele())
                return false;
        }
        // The rename comes last, because the copy's temporary name is the mark of an unfinished
        // merge.
        ftp.SetHostFileName(kMergeFile);
        ftp.SetLocalFileName(kBodyFile);
        return FBlog->Ren();
    };

    if (Interrupted) {
        // An earlier merge stopped part-way. Once its copy was whole it only deleted parts, so the copy ends with
        // what is left of them; a copy cut short does not, and the parts still hold the whole body.
        QByteArray file;
        if (!FBlog->GetBytes(kMergeFile, file))
            return false;
        const QString whole = bodyText(file);
        // When all parts are gone, remaining is empty and the test holds; only the rename is then
        // left to do.
        if (whole.endsWith(remaining)) {
            Body = whole;
            return finishMerge();
        }
        ftp.SetHostFileName(kMergeFile);
        if (!FBlog->Dele())
            return false;
    }
    Body = remaining;
    if (Parts.size() < 2)
        return true;
    return FBlog->PutBytes(kMergeFile, Body.toUtf8()) && finishMerge();
}

// Works through folder, metadata and body in that order and stops at the first failed step, except
// that a refused publish is only traced. The result is that of the body upload.
bool TLxBlogEntry::Save()
{
    const blog::BlogSession::Span span(*FBlog);
    const QByteArray titleBytes = Title.toUtf8();
    if (!titleCharactersValid(Title) || !plainFolderName(titleBytes)) {
        DebugTrace(QStringLiteral("TLxBlogEntry.Save: the title cannot name a folder: ") + Title);
        return false;
    }
    const bool isNew = FolderName.isEmpty();
    Modified = blog::serverNow(*FBlog);
    MetaData.Time = Modified;
    TLxFtpClient& ftp = FBlog->ftp();
    ftp.SetHostDirName(QStringLiteral("~"));
    if (!FBlog->Cwd())
        return false;
    const QString prefix = kBlogFolder + QLatin1Char('/');
    if (isNew) {
        ftp.SetHostFileName(prefix + blog::wireName(titleBytes));
        if (!FBlog->Mkd())
            return false;
        // Set as soon as the folder exists, so that a save repeated after a later failure enters
        // this folder instead of trying to create it again.
        FolderName = titleBytes;
    } else if (titleBytes != FolderName) {
        ftp.SetHostFileName(prefix + blog::wireName(FolderName));
        ftp.SetLocalFileName(prefix + blog::wireName(titleBytes));
        if (!FBlog->Ren())
            return false;
        FolderName = titleBytes;
    }
    ftp.SetHostDirName(prefix + blog::wireName(FolderName));
    if (!FBlog->Cwd())
        return false;
    if (isNew) {
        if (!FBlog->PutBytes(QStringLiteral(".timestamp"), QByteArray::number(blog::unixSeconds(MetaData.Time))))
            return false;
        MetaData.Time = blog::serverNow(*FBlog);
    }
    const QByteArray metaData = MetaData.FileBytes();
    if (!FBlog->PutBytes(kMetaDataFile, metaData))
        return false;
    ftp.SetLocalFileName(QStringLiteral("SITE WEBPUBLISH ") + kMetaDataFile);
    if (!FBlog->Quote() || ftp.StatusCode() != 200)
        DebugTrace(QStringLiteral("Could not SITE WEBPUBLISH metadata"));
    const QByteArray body = blog::utf8Lines(blog::textLines(Body));
    const bool stored = FBlog->PutBytes(kBodyFile, body);
    if (stored)
        blog::notifyServer(QStringLiteral("saveEntry"));
    Size = body.size() + metaData.size() + Pictures.TotalSize() + Comments.FileSize;
    return stored;
}

bool TLxBlogEntry::Delete()
{
    // An entry without a folder has nothing on the server, so its deletion succeeds without any
    // command.
    if (FolderName.isEmpty())
        return true;
    const blog::BlogSession::Span span(*FBlog);
    if (!plainFolderName(FolderName))
        return false;
    TLxFtpClient& ftp = FBlog->ftp();
    ftp.SetHostDirName(QStringLiteral("~"));
    if (!FBlog->Cwd())
        return false;
    ftp.SetHostFileName(kBlogFolder + QLatin1Char('/') + blog::wireName(FolderName));
    const bool removed = FBlog->Rmd();
    if (removed)
        blog::notifyServer(QStringLiteral("deleteEntry"));
    return removed;
}

// Without an owner only the characters are tested. A title with a forbidden character is reported
// as a duplicate when it equals the first entry's, but as invalid when it equals the second's.
int TLxBlogEntry::CheckTitle() const
{
    const auto duplicates
        = [this](const TLxBlogEntry& Other) { return &Other != this && &Other != CopiedFrom && Other.Title == Title; };
    const int count = Owner ? Owner->Count() : 0;
    if (count > 0 && duplicates(Owner->Items(0)))
        return TitleDuplicate;
    if (!titleCharactersValid(Title))
        return TitleInvalid;
    for (int i = 1; i < count; ++i) {
        if (duplicates(Owner->Items(i)))
            return TitleDuplicate;
    }
    return TitleValid;
}

QByteArray TLxBlogEntry::IndexLine() const
{
    return blog::indexLine(Created, Modified, Published, Title);
}

TDateTime TLxBlogEntry::LocalModified() const
{
    return blog::serverToLocal(Modified);
}

// The address rests on the creation time, which Save does not change, so it survives a new title:
// an entry created at second 1000 ends in "/blog/1000".
QString TLxBlogEntry::ViewUrl() const
{
    return FBlog->BlogUrl() + QString::number(blog::unixSeconds(Created));
}

void TLxBlogEntry::OpenInBrowser() const
{
    platform::shell::Launcher::instance().openUrl(QUrl(ViewUrl()));
}
