/*
 * Checks how entry texts and owner ids are written as clipboard data and read back. build() turns
 * a list of type and byte pairs into a QMimeData, so a test can offer bytes that makeFormatData()
 * would not write, and formatText(), ownerId(), offeredFormats() and droppedFiles() are then asked
 * what they make of them. The last test puts the same questions to a FakeClipboard, whose answers
 * follow whatever it holds at that moment.
 */
#include "platform/clipboard/ClipboardData.h"
#include "tests/support/FakeClipboard.h"
#include "tests/support/TestPrinters.h"

#include <QMimeData>

#include <gtest/gtest.h>

#include <optional>

using namespace platform::clipboard;

namespace {

using Offer = QList<QPair<QString, QByteArray>>;

// Sets the types in the order given, which the tests of format order rely on. An empty offer gives
// data without types, not a null pointer.
std::unique_ptr<QMimeData> build(const Offer& offer)
{
    auto data = std::make_unique<QMimeData>();
    for (const auto& [type, bytes] : offer)
        data->setData(type, bytes);
    return data;
}

QString copyType()
{
    return formatMimeType(copyFormat());
}

TEST(ClipboardData, RegisteredFormatsTravelAsUtf8TextWithOneZeroByte)
{
    EXPECT_EQ(copyType(), QStringLiteral("application/x-CLIPBOARD_COPY_ORVAN_FORMAT_2004_04_19"));
    EXPECT_EQ(formatMimeType(cutFormat()), QStringLiteral("application/x-CLIPBOARD_CUT_ORVAN_FORMAT_2004_04_19"));
    // An empty text is still written as one byte, so it stays different from a format that is not
    // there.
    EXPECT_EQ(encodeFormatText(QString()), QByteArray(1, '\0'));
    EXPECT_EQ(encodeFormatText(QStringLiteral("/Gr\u00fc\u00dfe=F\r\nbasedir=/")),
        QByteArray("/Gr\xc3\xbc\xc3\x9f"
                   "e=F\r\nbasedir=/\0",
            22));

    const QString text = QStringLiteral("/a/x=F\r\n/a/\u00e9t\u00e9=D\r\nbasedir=/a");
    const auto data = makeFormatData(copyFormat(), text, QStringLiteral("0123456789abcdef"));
    EXPECT_EQ(formatText(*data, copyFormat()), text);
    // A format that is not offered reads as nullopt, which callers can tell from an empty text.
    EXPECT_EQ(formatText(*data, cutFormat()), std::nullopt);
    EXPECT_EQ(ownerId(*data), QStringLiteral("0123456789abcdef"));
    EXPECT_EQ(offeredFormats(*data), QStringList({ copyType(), ownerMimeType() }));
}

TEST(ClipboardData, FormatTextEndsAtTheFirstZeroByteAndRefusesWhatIsNoUtf8)
{
    struct Case
    {
        const char* why;
        QByteArray bytes;
        // nullopt means the bytes are refused as a whole, with no partly decoded text; an empty
        // string is a valid answer.
        std::optional<QString> text;
    };
    // The explicit length 24 keeps what stands behind the zero byte: 10 bytes of basedir=/a, the
    // zero, then 13 more. Without it the array would end at the zero and the case would check
    // nothing. In the fourth case 0xe9 opens a three-byte UTF-8 sequence but = follows; in the
    // last, 0xc3 lacks its second byte.
    const Case cases[] = {
        { "only the zero byte: an empty text", QByteArray(1, '\0'), QString() },
        { "no zero byte from a careless writer", "basedir=/a", QStringLiteral("basedir=/a") },
        { "what follows the zero byte is not text", QByteArray("basedir=/a\0/etc/passwd=F", 24),
            QStringLiteral("basedir=/a") },
        { "Windows-1252 bytes are no UTF-8", "/a/caf\xe9=F", std::nullopt },
        { "a cut-off UTF-8 sequence", "/a/\xc3", std::nullopt },
    };
    for (const Case& c : cases) {
        const auto data = build({ { copyType(), c.bytes } });
        EXPECT_EQ(formatText(*data, copyFormat()), c.text) << c.why;
    }
}

TEST(ClipboardData, OwnerIdsOfAnyOtherFormAreIgnored)
{
    // An id is exactly 16 characters out of 0-9 and a-f. The entries with a g and with a space
    // have the right length, so only a check of the characters can refuse them.
    const char* const hostile[] = {
        "0123456789ABCDEF", // upper case is not how ids are written
        "0123456789abcde", // too short
        "0123456789abcdef0", // too long
        "../../../tmp/sock", // a path out of the temp folder
        "0123456789abcdeg",
        "01234567 89abcde",
        "",
    };
    for (const char* id : hostile) {
        const auto data = build({ { ownerMimeType(), QByteArray(id) + '\0' } });
        EXPECT_EQ(ownerId(*data), QString()) << id;
        EXPECT_FALSE(isOwnerId(QString::fromLatin1(id))) << id;
    }
    // The writer's zero byte is optional for the reader.
    EXPECT_EQ(ownerId(*build({ { ownerMimeType(), "00000000deadbeef" } })), QStringLiteral("00000000deadbeef"));

    // No id is written for a window without one.
    EXPECT_EQ(
        offeredFormats(*makeFormatData(copyFormat(), QString(), QStringLiteral("x"))), QStringList({ copyType() }));

    const QString a = newOwnerId();
    const QString b = newOwnerId();
    EXPECT_TRUE(isOwnerId(a)) << a.toStdString();
    EXPECT_TRUE(isOwnerId(b)) << b.toStdString();
    EXPECT_NE(a, b);
}

TEST(ClipboardData, OfferedFormatsKeepTheOfferOrderWithoutSelectionTargets)
{
    // The selection targets stand between the real types, so leaving them out must not disturb the
    // rest. Cut is offered before copy, so a result sorted by name would not match.
    const auto data = build({
        { QStringLiteral("TARGETS"), "x" },
        { QStringLiteral("text/uri-list"), "file:///a\r\n" },
        { QStringLiteral("MULTIPLE"), "x" },
        { formatMimeType(cutFormat()), "basedir=/\0" },
        { QStringLiteral("TIMESTAMP"), "1" },
        { copyType(), "basedir=/\0" },
    });
    EXPECT_EQ(offeredFormats(*data),
        QStringList({ QStringLiteral("text/uri-list"), formatMimeType(cutFormat()), copyType() }));
}

TEST(ClipboardData, DroppedFilesAreTheLocalFilesOfUriListElseOfGnomeCopiedFiles)
{
    const QString uriList = QStringLiteral("text/uri-list");
    const QString gnome = QStringLiteral("x-special/gnome-copied-files");
    struct Case
    {
        const char* why;
        Offer offer;
        QStringList files;
    };
    const Case cases[] = {
        { "CR LF lines, percent-encoded names, in the order given",
            { { uriList, "file:///home/u/b%20c.txt\r\nfile:///home/u/a.txt\r\n" } },
            { QStringLiteral("/home/u/b c.txt"), QStringLiteral("/home/u/a.txt") } },
        { "comments, blank lines, other schemes, other hosts and non-URLs left out",
            { { uriList,
                "# from a browser\r\n\r\nhttps://example.com/x.txt\r\nfile://otherhost/etc/x\r\n"
                "file://localhost/srv/y\r\nnot a url\r\nsftp://host/z\r\nfile:///srv/z\n" } },
            { QStringLiteral("/srv/y"), QStringLiteral("/srv/z") } },
        { "UTF-8 names", { { uriList, "file:///tmp/%C3%A9t%C3%A9\n" } }, { QStringLiteral("/tmp/\u00e9t\u00e9") } },
        { "a file manager's cut: its first line is no file",
            { { gnome, "cut\nfile:///home/u/a.txt\nfile:///home/u/d" } },
            { QStringLiteral("/home/u/a.txt"), QStringLiteral("/home/u/d") } },
        { "a file manager's copy", { { gnome, "copy\nfile:///x" } }, { QStringLiteral("/x") } },
        { "a uri-list without local files leaves it to gnome-copied-files",
            { { uriList, "https://example.com/x\r\n" }, { gnome, "copy\nfile:///home/u/a.txt" } },
            { QStringLiteral("/home/u/a.txt") } },
        { "the uri-list wins when it names files", { { gnome, "copy\nfile:///g" }, { uriList, "file:///u\r\n" } },
            { QStringLiteral("/u") } },
        { "a name with a zero byte is no path", { { uriList, "file:///a%00b\r\n" } }, {} },
        { "server entries are no dropped files", { { copyType(), "/a/x=F\r\nbasedir=/a\0" } }, {} },
        { "nothing offered", {}, {} },
    };
    for (const Case& c : cases)
        EXPECT_EQ(droppedFiles(*build(c.offer)), c.files) << c.why;
}

TEST(ClipboardData, TheClipboardReadsWhatItHoldsAndSetFormatTextReplacesIt)
{
    testsupport::FakeClipboard clipboard;
    int changed = 0;
    QObject::connect(&clipboard, &platform::clipboard::Clipboard::changed, [&] { ++changed; });
    EXPECT_EQ(clipboard.formats(), QStringList());
    EXPECT_EQ(clipboard.formatText(copyFormat()), std::nullopt);
    EXPECT_EQ(clipboard.ownerId(), QString());

    clipboard.offer({ { QStringLiteral("text/uri-list"), "file:///a\r\n" }, { copyType(), "basedir=/\0" } });
    // Replaces the whole offer rather than adding to it: the uri-list and the copy format are gone
    // afterwards, so no dropped files are left to read.
    clipboard.setFormatText(cutFormat(), QStringLiteral("basedir=/b"), QStringLiteral("fedcba9876543210"));
    EXPECT_EQ(clipboard.formats(), QStringList({ formatMimeType(cutFormat()), ownerMimeType() }));
    EXPECT_EQ(clipboard.formatText(cutFormat()), QStringLiteral("basedir=/b"));
    EXPECT_EQ(clipboard.droppedFiles(), QStringList());
    EXPECT_EQ(clipboard.ownerId(), QStringLiteral("fedcba9876543210"));

    clipboard.clear();
    EXPECT_EQ(clipboard.formats(), QStringList());
    // One signal each for offer(), setFormatText() and clear(); the reads in between raise none.
    EXPECT_EQ(changed, 3);
}

} // namespace
