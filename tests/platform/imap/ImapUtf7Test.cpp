#include "platform/imap/ImapUtf7.h"
#include "tests/support/TestPrinters.h"

#include <gtest/gtest.h>

namespace {

using platform::imap::ImapUtf7::decode;
using platform::imap::ImapUtf7::encode;

struct Utf7Case : NamedCase
{
    QString folder;
    QString wire;
};

class ImapUtf7Table : public ::testing::TestWithParam<Utf7Case>
{
};

TEST_P(ImapUtf7Table, EncodesAndDecodesBothWays)
{
    const Utf7Case& c = GetParam();
    EXPECT_EQ(encode(c.folder), c.wire) << c.name;
    bool ok = false;
    EXPECT_EQ(decode(c.wire, &ok), c.folder) << c.name;
    EXPECT_TRUE(ok) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Names, ImapUtf7Table,
    ::testing::Values(
        // Printable ASCII stands for itself, the hierarchy separator included.
        Utf7Case { "ascii", QStringLiteral("INBOX.Sent Items"), QStringLiteral("INBOX.Sent Items") },
        // "&" is the shift character and is written "&-".
        Utf7Case { "ampersand", QStringLiteral("Tom & Jerry"), QStringLiteral("Tom &- Jerry") },
        // RFC 3501's examples: a run of non-ASCII is base64 of UTF-16 with "," for "/".
        Utf7Case { "rfc 3501 japanese",
            QString::fromUtf8("~peter/mail/\xe5\x8f\xb0\xe5\x8c\x97/\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e"),
            QStringLiteral("~peter/mail/&U,BTFw-/&ZeVnLIqe-") },
        Utf7Case { "umlaut", QString::fromUtf8("INBOX.Entw\xc3\xbcrfe"), QStringLiteral("INBOX.Entw&APw-rfe") },
        // A character outside the BMP is a surrogate pair in one run.
        Utf7Case { "non-bmp", QString::fromUtf8("Notes \xf0\x9f\x93\x8e"), QStringLiteral("Notes &2D3czg-") },
        // Control characters are not printable ASCII and go encoded.
        Utf7Case { "tab", QStringLiteral("a\tb"), QStringLiteral("a&AAk-b") },
        Utf7Case { "empty", QString(), QString() }),
    [](const ::testing::TestParamInfo<Utf7Case>& row) {
        std::string name = row.param.name;
        for (char& c : name)
            if (!isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

// Names from a server that are not valid modified UTF-7 are kept as they came, and flagged.
TEST(ImapUtf7, BadWireFormsAreKeptAndFlagged)
{
    const QString bad[] = {
        QStringLiteral("&U,BTFw"), // no closing "-"
        QStringLiteral("&U!BTFw-"), // not base64
        QStringLiteral("&AP-"), // leftover bits that are not zero
        QStringLiteral("&AAAA-"), // 24 bits: one code unit and a half
        QString::fromUtf8("caf\xc3\xa9"), // raw non-ASCII
    };
    for (const QString& wire : bad) {
        bool ok = true;
        EXPECT_EQ(decode(wire, &ok), wire) << qPrintable(wire);
        EXPECT_FALSE(ok) << qPrintable(wire);
    }
}

} // namespace
