#include "platform/mime/MimeMessage.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using platform::mime::MimeMessage;
using platform::mime::MimePart;
using platform::mime::MimePrimary;

namespace {

QByteArray fixture(const QString& name)
{
    QFile file(QStringLiteral(MIME_FIXTURES_DIR "/") + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll();
}

std::string visible(QString text)
{
    text.replace(QStringLiteral("\r"), QStringLiteral("\\r")).replace(QStringLiteral("\n"), QStringLiteral("\\n"));
    return text.toStdString();
}

// One row of the part table: what the mail windows take from a part.
std::string row(const MimePart& part)
{
    static const char* const kinds[] = { "text", "multipart", "message", "binary" };
    std::string text = kinds[int(part.primary())] + std::string(" ") + part.mimeType().toStdString();
    const auto field = [&text](const char* name, const QString& value) {
        if (!value.isEmpty())
            text += std::string(" ") + name + "=" + visible(value);
    };
    field("disposition", part.disposition());
    field("name", part.fileName());
    field("description", part.description());
    field("cid", part.contentId());
    switch (part.primary()) {
    case MimePrimary::Text:
        field("text", part.text());
        break;
    case MimePrimary::Binary:
        text += " bytes=" + std::to_string(part.bytes().size());
        break;
    case MimePrimary::Message: {
        const QList<MimePart> sub = part.subParts();
        text += " holds=" + (sub.size() == 1 ? sub.first().mimeType().toStdString() : std::to_string(sub.size()));
        const QByteArray bytes = part.bytes();
        text += " starts=" + visible(QString::fromUtf8(bytes.left(bytes.indexOf('\n') + 1)));
        break;
    }
    case MimePrimary::Multipart:
        text += " parts=" + std::to_string(part.subParts().size());
        break;
    }
    return text;
}

std::vector<std::string> table(const MimeMessage& message)
{
    std::vector<std::string> rows;
    for (const MimePart& part : message.parts())
        rows.push_back(row(part));
    return rows;
}

struct PartCase
{
    const char* fixture;
    std::vector<std::string> rows;
    const char* problem; // a problem the reader must report, or none
};

void PrintTo(const PartCase& c, std::ostream* out)
{
    *out << c.fixture;
}

class MimePartTable : public testing::TestWithParam<PartCase>
{
};

TEST_P(MimePartTable, WalksEveryPartWithItsFields)
{
    const PartCase& c = GetParam();
    MimeMessage message;
    ASSERT_TRUE(message.parse(fixture(QString::fromLatin1(c.fixture)))) << message.errorString().toStdString();
    EXPECT_EQ(table(message), c.rows);
    if (c.problem)
        EXPECT_TRUE(message.problems().contains(QString::fromUtf8(c.problem)))
            << message.problems().join(QLatin1Char('|')).toStdString();
    else
        EXPECT_EQ(message.problems(), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Fixtures, MimePartTable,
    testing::Values(
        // A picture named only by its content id, which the HTML refers to.
        PartCase { "cid_picture.eml",
            {
                "multipart multipart/related parts=2",
                "text text/html text=<p>Our logo: <img src=\"cid:logo.1@orvan.test\"></p>",
                "binary image/png disposition=inline cid=logo.1@orvan.test bytes=64",
            },
            nullptr },
        // Names in RFC 2047 (in a quoted parameter) and RFC 2231 (charset, continuation), and names that try to
        // leave the folder they are saved into.
        PartCase { "encoded_names.eml",
            {
                "multipart multipart/mixed parts=5",
                "text text/plain text=See the files.",
                "binary application/pdf name=Résumé.pdf bytes=4",
                "binary application/octet-stream disposition=attachment name=€ Rechnung 2026.txt "
                "description=Rechnung über 100 € bytes=7",
                "binary image/jpeg disposition=attachment name=photo.jpg bytes=3",
                "binary application/x-sh disposition=attachment name=.profile bytes=5",
            },
            nullptr },
        // Attached messages, one with neither name nor description: each is one part, its own parts not walked.
        PartCase { "nameless_message.eml",
            {
                "multipart multipart/mixed parts=3",
                "text text/plain text=Two messages below.",
                "message message/rfc822 holds=multipart/alternative starts=From: carl@orvan.test\\r\\n",
                "message message/rfc822 description=Weekly report holds=text/plain starts=From: dana@orvan.test\\r\\n",
            },
            nullptr },
        // An alternative inside a mixed message, then an inline text and an attachment.
        PartCase { "nested_alternative.eml",
            {
                "multipart multipart/mixed parts=3",
                "multipart multipart/alternative parts=2",
                "text text/plain text=Grüße",
                "text text/html text=<b>Grüße</b>",
                "text text/plain disposition=inline text=second text",
                "binary application/zip disposition=attachment name=files.zip bytes=22",
            },
            nullptr },
        // A charset nobody knows, a known one, UTF-8 that is not, and none: the text still reads.
        PartCase { "unknown_charset.eml",
            {
                "multipart multipart/mixed parts=4",
                "text text/plain text=Café",
                "text text/plain text=€ 10",
                "text text/plain text=€ and Ã©",
                "text text/plain text=naïve",
            },
            nullptr },
        // Cut off inside the base64 of an attachment: what arrived is kept, and the cut is reported.
        PartCase { "truncated.eml",
            {
                "multipart multipart/mixed parts=2",
                "text text/plain text=The attachment follows.",
                "binary application/octet-stream disposition=attachment name=data.bin bytes=804",
            },
            "The message is cut off: its end is missing." }),
    [](const testing::TestParamInfo<PartCase>& info) {
        std::string name = info.param.fixture;
        return name.substr(0, name.find('.'));
    });

} // namespace
