#include "text/Windows1252.h"
#include "tests/support/TestPrinters.h"

#include <gtest/gtest.h>

namespace {

using text::decodeWindows1252;
using text::encodeWindows1252;

TEST(Windows1252, EncodesTheCodePageCharacters)
{
    const text::Windows1252Text encoded = encodeWindows1252(QString::fromUtf8("åäö€™ab"));
    EXPECT_TRUE(encoded.ok());
    EXPECT_EQ(encoded.bytes, QByteArray::fromHex("e5e4f680996162"));
}

TEST(Windows1252, EveryByteSurvivesARoundTrip)
{
    QByteArray all;
    for (int byte = 0; byte < 256; ++byte)
        all.append(char(byte));
    const QString text = decodeWindows1252(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(text.at(0x80), QChar(0x20AC));
    // Undefined in the code page, yet kept.
    EXPECT_EQ(text.at(0x81), QChar(0x81));
    const text::Windows1252Text encoded = encodeWindows1252(text);
    EXPECT_TRUE(encoded.ok());
    EXPECT_EQ(encoded.bytes, all);
}

TEST(Windows1252, ReportsEachCharacterItCannotHold)
{
    // A CJK character twice, an emoji (two UTF-16 units) and a lone surrogate.
    const QString text = QString::fromUtf8("a中b中😀") + QChar(0xD800);
    const text::Windows1252Text encoded = encodeWindows1252(text);
    EXPECT_FALSE(encoded.ok());
    EXPECT_TRUE(encoded.bytes.isEmpty());
    EXPECT_EQ(encoded.unencodable, QString::fromUtf8("中😀") + QChar(0xD800));

    // At the very end, half a pair is refused as well, not dropped.
    const text::Windows1252Text endingInHalfAPair = encodeWindows1252(QStringLiteral("a") + QChar(0xD800));
    EXPECT_FALSE(endingInHalfAPair.ok());
    EXPECT_TRUE(endingInHalfAPair.bytes.isEmpty());
    EXPECT_EQ(endingInHalfAPair.unencodable, QString(QChar(0xD800)));
}

} // namespace
