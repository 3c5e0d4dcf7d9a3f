/*
 * Keeps the blog's settings in a four-line text file on the FTP server. Load and Save both change
 * to "~" and then into the blog folder, so neither depends on the directory the client was in
 * before. BlogSettingsText alone turns the fields into bytes and back. Load also leaves a mark
 * that Save obeys: settings that could not be read are not written over the file.
 */
#include "blog/LxBlogSettings.h"

#include "blog/BlogSession.h"
#include "blog/BlogText.h"
#include "blog/LxBlogServerNotifier.h"
#include "foundation/LxDebugUtils.h"
#include "session/LxFtpClient.h"

namespace {

const QString kBlogFolder = QStringLiteral("._myblog_");
const QString kSettingsFile = QStringLiteral(".blogSettings");

} // namespace

namespace blog {

void BlogSettingsText::ReadFile(const QByteArray& File, bool ReadOk)
{
    const QStringList lines = fileLines(File);
    BlogName = lines.value(0);
    Subtitle = lines.value(1);
    DesignTemplate = lines.value(2);
    NotifySearchEngines = lines.size() > 3 ? lines[3] == QLatin1String("1") : !ReadOk;
}

QByteArray BlogSettingsText::FileBytes() const
{
    return utf8Lines(
        { BlogName, Subtitle, DesignTemplate, NotifySearchEngines ? QStringLiteral("1") : QStringLiteral("0") });
}

} // namespace blog

TLxBlogSettings::TLxBlogSettings(blog::BlogSession& Blog)
    : FBlog(&Blog)
{
}

void TLxBlogSettings::Load()
{
    const blog::BlogSession::Span span(*FBlog);
    BlogName.clear();
    Subtitle.clear();
    DesignTemplate.clear();
    // Set before the first step that can fail, so that an early return leaves Save blocked instead
    // of ready to write the emptied fields.
    FUnreadable = true;
    TLxFtpClient& ftp = FBlog->ftp();
    ftp.SetHostDirName(QStringLiteral("~"));
    if (!FBlog->Cwd())
        return;
    ftp.SetHostDirName(kBlogFolder);
    QByteArray file;
    const bool readOk = FBlog->Cwd() && FBlog->GetBytes(kSettingsFile, file);
    // A missing folder or file does not block Save, which must be able to write the first one.
    FUnreadable = !readOk && !FBlog->LastFailureWasMissing();
    ReadFile(file, readOk);

    ftp.SetLocalFileName(QStringLiteral("SITE LISTCSS"));
    // When the command fails, the former template list stays and the settings read above still
    // count.
    if (!FBlog->Quote() || ftp.StatusCode() != 200)
        return;
    DesignTemplates.clear();
    const QString marker = QStringLiteral("200-");
    for (const QString& line : blog::textLines(ftp.LastMultiResponse())) {
        // A line "200-Plain" gives "Plain"; a line without the marker is skipped.
        const qsizetype at = line.indexOf(marker);
        if (at >= 0)
            DesignTemplates.append(line.mid(at + marker.size()));
    }
}

bool TLxBlogSettings::Save()
{
    const blog::BlogSession::Span span(*FBlog);
    if (FUnreadable) {
        DebugTrace(QStringLiteral("TLxBlogSettings.Save: .blogSettings was not read whole; not saved"));
        return false;
    }
    TLxFtpClient& ftp = FBlog->ftp();
    ftp.SetHostDirName(QStringLiteral("~"));
    if (!FBlog->Cwd())
        return false;
    ftp.SetHostDirName(kBlogFolder);
    if (!FBlog->Cwd() || !FBlog->PutBytes(kSettingsFile, FileBytes()))
        return false;
    blog::notifyServer(QStringLiteral("saveSettings"));
    return true;
}

void TLxBlogSettings::Assign(const TLxBlogSettings& Source)
{
    // FBlog is left out: the target keeps its own session.
    static_cast<blog::BlogSettingsText&>(*this) = Source;
    DesignTemplates = Source.DesignTemplates;
    FUnreadable = Source.FUnreadable;
}
