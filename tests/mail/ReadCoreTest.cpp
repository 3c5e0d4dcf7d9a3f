// What the reading window decides without a window: the parts of a message sorted into body, pictures and
// attachments, the body given to the HTML view, the routing of picture addresses, the names and bytes attachments
// are written with, and what a clicked link does.
#include "mail/ReadCore.h"
#include "foundation/LxSharedUtils.h"
#include "platform/mime/MimeMessage.h"
#include "tests/support/TestPrinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using mail::LinkAction;
using mail::PictureRoute;
using platform::mime::MimeMessage;
using platform::mime::MimePart;

namespace {

MimeMessage fixture(const char* name)
{
    QFile file(QStringLiteral(READ_FIXTURES_DIR "/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    MimeMessage message;
    EXPECT_TRUE(message.parse(file.readAll())) << name;
    return message;
}

QStringList attachmentNames(const mail::ReadParts& parts)
{
    QStringList names;
    for (const mail::ReadAttachment& attachment : parts.Attachments)
        names << attachment.FileName;
    return names;
}

// A picture part by what names it: its file name, else "cid:" and its content id.
QStringList imageNames(const mail::ReadParts& parts)
{
    QStringList names;
    for (const MimePart& part : parts.ImageParts)
        names << (part.fileName().isEmpty() ? QStringLiteral("cid:") + part.contentId() : part.fileName());
    return names;
}

const QString rule = QString(67, QLatin1Char('='));

// --- the part walk

struct WalkCase
{
    const char* fixture;
    QString html;
    QString plain;
    QStringList attachments;
    QStringList images;
    int attachedMessages;

    friend void PrintTo(const WalkCase& c, std::ostream* os) { *os << c.fixture; }
};

class PartWalk : public testing::TestWithParam<WalkCase>
{
};

TEST_P(PartWalk, SortsEveryPart)
{
    const WalkCase& c = GetParam();
    const mail::ReadParts parts = mail::WalkParts(fixture(c.fixture));
    EXPECT_EQ(parts.HtmlText, c.html);
    EXPECT_EQ(parts.PlainText, c.plain);
    EXPECT_EQ(attachmentNames(parts), c.attachments);
    EXPECT_EQ(imageNames(parts), c.images);
    EXPECT_EQ(parts.AttachedMessageCount, c.attachedMessages);
}

INSTANTIATE_TEST_SUITE_P(ReadCore, PartWalk,
    testing::Values(
        // Two HTML parts joined by a rule; the HTML part with a file name is listed too. A text file sent as an
        // attachment is listed rather than taken for a body nobody would see beside the HTML.
        WalkCase { "html_parts.eml", QStringLiteral("<p>first page</p>\r\n<hr>\r\n<p>second page</p>"), QString(),
            { QStringLiteral("log.txt"), QStringLiteral("page.html") }, {}, 0 },
        // The first plain part is the body; a later inline one without a name follows the "=" line ("INLINE" in
        // any case); one of no disposition and other text types without a name are dropped; an inline named one
        // is listed and kept for pictures; a calendar file is listed.
        WalkCase { "plain_parts.eml", QString(),
            QStringLiteral("Hello Bo,\nsee below.\r\n") + rule + QStringLiteral("\r\nSigned, Anna"),
            { QStringLiteral("notes.txt"), QStringLiteral("invite.ics") }, { QStringLiteral("notes.txt") }, 0 },
        // A named picture is listed and kept; pictures with only a content id are kept, not listed; a part with
        // neither is dropped.
        WalkCase { "binary_parts.eml",
            QStringLiteral("<p><img src=\"cid:Logo.1@Orvan.test\"> <img src=\"photo.png\"></p>"), QString(),
            { QStringLiteral("photo.png") },
            { QStringLiteral("cid:Logo.1@Orvan.test"), QStringLiteral("cid:logo.1@orvan.test"),
                QStringLiteral("photo.png") },
            0 },
        // Attached messages: by file name (".eml" added unless there in any case), by description, else
        // "Message" and a number counting from 1.
        WalkCase { "attached_messages.eml", QString(), QStringLiteral("Four messages below."),
            { QStringLiteral("minutes.eml"), QStringLiteral("Old.EML"), QStringLiteral("Weekly report.eml"),
                QStringLiteral("Message1.eml"), QStringLiteral("Message2.eml") },
            {}, 2 }),
    [](const testing::TestParamInfo<WalkCase>& row) {
        return QString::fromLatin1(row.param.fixture).section(QLatin1Char('.'), 0, 0).toStdString();
    });

// Messages cut off anywhere (a download broken off, a sender's fault) are walked as far as they go: every part
// found can be routed and written without a crash.
TEST(ReadCore, CutOffMessagesWalkWithoutHarm)
{
    for (const char* name : { "html_parts.eml", "plain_parts.eml", "binary_parts.eml", "attached_messages.eml" }) {
        QFile file(QStringLiteral(READ_FIXTURES_DIR "/") + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        const QByteArray whole = file.readAll();
        for (qsizetype length = 0; length <= whole.size(); length += 3) {
            MimeMessage message;
            message.parse(whole.left(length));
            const mail::ReadParts parts = mail::WalkParts(message);
            mail::BodyForViewer(parts);
            mail::RoutePicture(QStringLiteral("cid:logo.1@orvan.test"), parts.ImageParts, true);
            mail::RoutePicture(QStringLiteral("photo.png"), parts.ImageParts, true);
            for (const mail::ReadAttachment& attachment : parts.Attachments) {
                EXPECT_FALSE(attachment.FileName.isEmpty()) << name << " cut at " << length;
                mail::AttachmentBytes(attachment.Part);
            }
        }
    }
}

// A nameless attached message and the Save As filter are named in the user's language.
TEST(ReadCore, NamesInTheUsersLanguage)
{
    qputenv("ORVAN_EXE_FOLDER", ORVAN_TEST_PROGRAM_FOLDER);
    ASSERT_TRUE(InitLanguage(QStringLiteral("sv")));
    const mail::ReadParts parts = mail::WalkParts(fixture("attached_messages.eml"));
    const QString filter = mail::SaveAsFilter(QStringLiteral("report.pdf"));
    InitLanguage(QString());
    qunsetenv("ORVAN_EXE_FOLDER");
    EXPECT_EQ(attachmentNames(parts).mid(3),
        QStringList({ QStringLiteral("Meddelande1.eml"), QStringLiteral("Meddelande2.eml") }));
    EXPECT_EQ(filter, QStringLiteral("PDF-filer (*.PDF);;Alla filer (*.*)"));
}

// The view is given the HTML when there is any, else the plain text escaped line by line.
TEST(ReadCore, ViewerBodyPrefersHtmlAndEscapesPlainText)
{
    mail::ReadParts parts;
    EXPECT_TRUE(mail::BodyForViewer(parts).Html.isEmpty());

    parts.PlainText = QStringLiteral("if a<b && c>d\r\n\r\n  <script>x</script>\rend\n");
    const mail::ViewerBody plain = mail::BodyForViewer(parts);
    EXPECT_TRUE(plain.FromPlainText);
    // Every line kept, blank ones too, with one "<br>" each; no line after the final line end.
    EXPECT_EQ(plain.Html,
        QStringLiteral("if a&lt;b &amp;&amp; c&gt;d<br>\n<br>\n  &lt;script&gt;x&lt;/script&gt;<br>\nend<br>\n"));

    parts.HtmlText = QStringLiteral("<p>html</p>");
    const mail::ViewerBody html = mail::BodyForViewer(parts);
    EXPECT_FALSE(html.FromPlainText);
    EXPECT_EQ(html.Html, QStringLiteral("<p>html</p>"));
}

// --- pictures

struct PictureCase
{
    const char* address;
    PictureRoute::Kind blocked;
    PictureRoute::Kind allowed;
    QByteArray bytes;

    friend void PrintTo(const PictureCase& c, std::ostream* os) { *os << '"' << c.address << '"'; }
};

class PictureRouting : public testing::TestWithParam<PictureCase>
{
};

TEST_P(PictureRouting, AnswersOnlyFromPartsOrPlainHttp)
{
    const PictureCase& c = GetParam();
    const mail::ReadParts parts = mail::WalkParts(fixture("binary_parts.eml"));
    const QString address = QString::fromUtf8(c.address);
    const PictureRoute blocked = mail::RoutePicture(address, parts.ImageParts, false);
    const PictureRoute allowed = mail::RoutePicture(address, parts.ImageParts, true);
    EXPECT_EQ(blocked.kind, c.blocked);
    EXPECT_EQ(allowed.kind, c.allowed);
    EXPECT_EQ(blocked.Bytes, c.bytes);
    EXPECT_EQ(allowed.Bytes, c.bytes);
}

using K = PictureRoute::Kind;
INSTANTIATE_TEST_SUITE_P(ReadCore, PictureRouting,
    testing::Values(
        // Two parts carry the id in different case: the last one counts.
        PictureCase { "cid:Logo.1@Orvan.test", K::Part, K::Part, "logo two" },
        PictureCase { "CID:LOGO.1@ORVAN.TEST", K::Part, K::Part, "logo two" },
        // Content-id addresses may be URL-encoded.
        PictureCase { "cid:logo.1%40orvan.test", K::Part, K::Part, "logo two" },
        PictureCase { "cid:other@orvan.test", K::Nothing, K::Nothing, {} },
        // An empty id matches no part, not even those without a content id.
        PictureCase { "cid:", K::Nothing, K::Nothing, {} },
        PictureCase { "PHOTO.png", K::Part, K::Part, "photo bytes" },
        PictureCase { "http://127.0.0.1/p.png", K::RemoteBlocked, K::RemoteJob, {} },
        PictureCase { "HTTP://127.0.0.1/p.png", K::RemoteBlocked, K::RemoteJob, {} },
        PictureCase { "https://127.0.0.1/photo.png", K::RemoteBlocked, K::RemoteJob, {} },
        PictureCase { "HTTPS://127.0.0.1/photo.png", K::RemoteBlocked, K::RemoteJob, {} },
        // Nothing else is fetched or read, whatever the user allowed.
        PictureCase { "https:photo.png", K::Nothing, K::Nothing, {} },
        PictureCase { "file:///etc/hosts", K::Nothing, K::Nothing, {} },
        PictureCase { "/etc/hosts", K::Nothing, K::Nothing, {} },
        PictureCase { "ftp://127.0.0.1/photo.png", K::Nothing, K::Nothing, {} },
        PictureCase { "httpx://127.0.0.1/p.png", K::Nothing, K::Nothing, {} },
        PictureCase { "", K::Nothing, K::Nothing, {} }));

// --- attachment names and files

TEST(ReadCore, AttachmentNamesNeverLeaveTheirFolder)
{
    const std::pair<QString, QString> cases[] = {
        { QStringLiteral("../../x"), QStringLiteral("x") },
        { QStringLiteral("/etc/passwd"), QStringLiteral("passwd") },
        { QStringLiteral("a\\b"), QStringLiteral("b") },
        { QStringLiteral("C:\\Users\\anna\\report.pdf"), QStringLiteral("report.pdf") },
        { QStringLiteral(".profile"), QStringLiteral("profile") },
        { QStringLiteral("...hidden.txt"), QStringLiteral("hidden.txt") },
        { QString(), QStringLiteral("attachment") },
        { QStringLiteral(".."), QStringLiteral("attachment") },
        { QStringLiteral("folder/"), QStringLiteral("attachment") },
        { QStringLiteral("re\x01port\n\t.pdf"), QStringLiteral("report.pdf") },
        // A direction override would show "evil\u202Etxt.exe" as "evilexe.txt".
        { QStringLiteral("evil\u202Etxt.exe"), QStringLiteral("eviltxt.exe") },
        { QStringLiteral("Räkning 2026 (kopia).pdf"), QStringLiteral("Räkning 2026 (kopia).pdf") },
        { QStringLiteral("archive.tar.gz."), QStringLiteral("archive.tar.gz.") },
    };
    for (const auto& [name, safe] : cases)
        EXPECT_EQ(mail::SafeAttachmentName(name), safe) << name.toStdString();

    // Names too long for the file system are cut before the extension, on whole characters, leaving room for
    // "(n)".
    const QString emoji = QStringLiteral("\U0001F600");
    const std::pair<QString, QString> longCases[] = {
        { QString(300, QLatin1Char('a')) + QStringLiteral(".pdf"),
            QString(236, QLatin1Char('a')) + QStringLiteral(".pdf") },
        { QString(200, QChar(0xE4)) + QStringLiteral(".txt"), QString(118, QChar(0xE4)) + QStringLiteral(".txt") },
        { emoji.repeated(100), emoji.repeated(60) },
        { QStringLiteral("x.") + QString(300, QLatin1Char('e')),
            QStringLiteral("x.") + QString(238, QLatin1Char('e')) },
    };
    for (const auto& [name, safe] : longCases) {
        const QString made = mail::SafeAttachmentName(name);
        EXPECT_EQ(made, safe) << name.toStdString();
        EXPECT_LE(made.toUtf8().size(), 240);
    }
}

// Saving every attachment into a folder that already holds its name: "(1)", then "(2)", before the extension; the
// files hold the decoded picture, and the one that was there is untouched.
TEST(ReadCore, SavingTwiceNumbersTheNamesAndKeepsTheFirst)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const mail::ReadParts parts = mail::WalkParts(fixture("binary_parts.eml"));
    ASSERT_EQ(parts.Attachments.size(), 1);
    const mail::ReadAttachment& photo = parts.Attachments.first();
    {
        QFile existing(folder.filePath(QStringLiteral("photo.png")));
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
        existing.write("the user's own");
    }
    QStringList written;
    for (int i = 0; i < 2; ++i) {
        const QString target = mail::UniqueSaveName(folder.path(), mail::SafeAttachmentName(photo.FileName));
        QString error;
        ASSERT_TRUE(mail::WriteAttachment(photo.Part, target, &error)) << error.toStdString();
        written << QFileInfo(target).fileName();
    }
    EXPECT_EQ(written, QStringList({ QStringLiteral("photo(1).png"), QStringLiteral("photo(2).png") }));
    QFile first(folder.filePath(QStringLiteral("photo.png")));
    QFile second(folder.filePath(QStringLiteral("photo(2).png")));
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    ASSERT_TRUE(second.open(QIODevice::ReadOnly));
    EXPECT_EQ(first.readAll(), QByteArray("the user's own"));
    EXPECT_EQ(second.readAll(), QByteArray("photo bytes"));
}

TEST(ReadCore, UniqueNamesCountWhatFollowsTheLastDotAsExtension)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const auto touch
        = [&folder](const char* name) { QFile(folder.filePath(QLatin1String(name))).open(QIODevice::WriteOnly); };
    touch("archive.tar.gz");
    touch("README");
    touch("report.pdf.pdf");
    // A link pointing nowhere is taken too: writing through it would create the file where it points.
    ASSERT_TRUE(QFile::link(folder.filePath(QStringLiteral("nowhere")), folder.filePath(QStringLiteral("link.txt"))));
    const std::pair<QString, QString> cases[] = {
        { QStringLiteral("free.png"), QStringLiteral("free.png") },
        { QStringLiteral("archive.tar.gz"), QStringLiteral("archive.tar(1).gz") },
        { QStringLiteral("README"), QStringLiteral("README(1)") },
        { QStringLiteral("report.pdf.pdf"), QStringLiteral("report.pdf(1).pdf") },
        { QStringLiteral("link.txt"), QStringLiteral("link(1).txt") },
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(mail::UniqueSaveName(folder.path(), name), folder.filePath(expected)) << name.toStdString();
}

// An attached message is written as the message it holds, headers and all; other parts as their decoded content.
TEST(ReadCore, AttachmentBytes)
{
    const mail::ReadParts messages = mail::WalkParts(fixture("attached_messages.eml"));
    ASSERT_EQ(messages.Attachments.size(), 5);
    const QByteArray minutes = mail::AttachmentBytes(messages.Attachments.first().Part);
    EXPECT_TRUE(minutes.startsWith("From: carl@orvan.test\r\nSubject: Minutes\r\n")) << minutes.constData();
    EXPECT_TRUE(minutes.contains("The minutes.")) << minutes.constData();
    EXPECT_FALSE(minutes.contains("message/rfc822")) << minutes.constData();

    const mail::ReadParts texts = mail::WalkParts(fixture("plain_parts.eml"));
    ASSERT_FALSE(texts.Attachments.isEmpty());
    EXPECT_EQ(mail::AttachmentBytes(texts.Attachments.first().Part), QByteArray("inline notes"));
}

TEST(ReadCore, WritingIntoAMissingFolderFailsAndLeavesNothing)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const mail::ReadParts parts = mail::WalkParts(fixture("binary_parts.eml"));
    QString error;
    EXPECT_FALSE(mail::WriteAttachment(
        parts.Attachments.first().Part, folder.filePath(QStringLiteral("gone/photo.png")), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
}

// Each opened attachment gets a private folder of its own, so a second one of the same name never overwrites the
// first; without a temp folder of the user's the client's own is used.
TEST(ReadCore, EveryOpenGetsANewPrivateFolder)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString user = temp.filePath(QStringLiteral("user/tmp"));
    const QString first = mail::NewAttachmentFolder(user);
    const QString second = mail::NewAttachmentFolder(user);
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(second.isEmpty());
    EXPECT_NE(first, second);
    for (const QString& made : { first, second }) {
        const QFileInfo info(made);
        EXPECT_TRUE(info.isDir());
        EXPECT_EQ(info.absolutePath(), user);
        EXPECT_EQ(info.permissions()
                & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther
                    | QFile::ExeOther),
            QFile::Permissions());
    }

    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", temp.filePath(QStringLiteral("runtime")).toUtf8());
    const QString fallback = mail::NewAttachmentFolder(QString());
    qputenv("XDG_RUNTIME_DIR", runtime);
    EXPECT_EQ(QFileInfo(fallback).absolutePath(), temp.filePath(QStringLiteral("runtime/Orvan")));

    // A temp folder that cannot be made (a file stands in its way) gives no folder.
    QFile(temp.filePath(QStringLiteral("file"))).open(QIODevice::WriteOnly);
    EXPECT_TRUE(mail::NewAttachmentFolder(temp.filePath(QStringLiteral("file/tmp"))).isEmpty());
}

TEST(ReadCore, SaveAsFilterAndSuffix)
{
    EXPECT_EQ(mail::SaveAsFilter(QStringLiteral("report.pdf")), QStringLiteral("PDF files (*.PDF);;All files (*.*)"));
    EXPECT_EQ(mail::SaveAsDefaultSuffix(QStringLiteral("report.pdf")), QStringLiteral("PDF"));
    EXPECT_EQ(mail::SaveAsFilter(QStringLiteral("backup.tar.gz")), QStringLiteral("GZ files (*.GZ);;All files (*.*)"));
    EXPECT_EQ(mail::SaveAsFilter(QStringLiteral("README")), QStringLiteral("All files (*.*)"));
    EXPECT_EQ(mail::SaveAsDefaultSuffix(QStringLiteral("README")), QString());
}

// The page-1 header shows an address in angle brackets as written instead of swallowing it as a tag.
TEST(ReadCore, PrintHeaderEscapesItsValues)
{
    const QString html = mail::PrintHeaderHtml(
        QStringLiteral("Anna <anna@orvan.test>"), QStringLiteral("A & B"), QStringLiteral("7 December 2026"));
    EXPECT_EQ(html,
        QStringLiteral("<html><body><font size=\"1\"><b>From:</b> Anna &lt;anna@orvan.test&gt;<br><b>Subject:</b> "
                       "A &amp; B<br><b>Date:</b> 7 December 2026</font></body></html>"));
}

// --- links

struct LinkCase
{
    const char* address;
    LinkAction::Kind kind;
    QString to;
    const char* url;

    friend void PrintTo(const LinkCase& c, std::ostream* os) { *os << '"' << c.address << '"'; }
};

class LinkDecision : public testing::TestWithParam<LinkCase>
{
};

TEST_P(LinkDecision, OpensOnlyMailAndWebAddresses)
{
    const LinkCase& c = GetParam();
    const LinkAction action = mail::DecideLink(QString::fromUtf8(c.address));
    EXPECT_EQ(action.kind, c.kind);
    EXPECT_EQ(action.To, c.to);
    EXPECT_EQ(action.Url, c.url ? QUrl(QString::fromUtf8(c.url)) : QUrl());
}

using L = LinkAction::Kind;
INSTANTIATE_TEST_SUITE_P(ReadCore, LinkDecision,
    testing::Values(LinkCase { "mailto:bo@orvan.test", L::Compose, QStringLiteral("bo@orvan.test"), nullptr },
        LinkCase { "MAILTO:Bo@Orvan.test", L::Compose, QStringLiteral("Bo@Orvan.test"), nullptr },
        // Header fields after "?" are no recipient; the address may be URL-encoded.
        LinkCase { "mailto:bo%40orvan.test?subject=Hi", L::Compose, QStringLiteral("bo@orvan.test"), nullptr },
        LinkCase { "mailto:bo@orvan.test,%20carl@orvan.test,", L::Compose,
            QStringLiteral("bo@orvan.test\ncarl@orvan.test"), nullptr },
        LinkCase { "http://orvan.test/page", L::Browser, QString(), "http://orvan.test/page" },
        LinkCase { " HTTPS://orvan.test/a?b=1 ", L::Browser, QString(), "https://orvan.test/a?b=1" },
        // Everything else only shows in the status.
        LinkCase { "file:///etc/passwd", L::StatusOnly, QString(), nullptr },
        LinkCase { "smb://server/share/run.exe", L::StatusOnly, QString(), nullptr },
        LinkCase { "/usr/share/applications/xterm.desktop", L::StatusOnly, QString(), nullptr },
        LinkCase { "javascript:alert(1)", L::StatusOnly, QString(), nullptr },
        LinkCase { "steam://run/1", L::StatusOnly, QString(), nullptr },
        LinkCase { "http:no-host", L::StatusOnly, QString(), nullptr },
        LinkCase { "mailtox:bo@orvan.test", L::StatusOnly, QString(), nullptr },
        LinkCase { "", L::StatusOnly, QString(), nullptr }));

} // namespace
