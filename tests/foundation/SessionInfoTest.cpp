/*
 * Checks TLxWebLinks, which pairs two lists by position: the name found in Names gives the address
 * at the same place in Urls.
 */
#include "foundation/LxSessionInfo.h"
#include "tests/support/TestPrinters.h"

#include <gtest/gtest.h>

namespace {

TEST(WebLinks, FindTheAddressWithoutRegardToCase)
{
    TLxSessionInfo session;
    EXPECT_EQ(session.WebLinks.GetUrl(QStringLiteral("/users/alice/Photos")), QString());
    EXPECT_FALSE(session.WebLinks.HasLink(QStringLiteral("/users/alice/Photos")));

    session.WebLinks.Names << QStringLiteral("/users/alice/Photos") << QStringLiteral("/users/alice/photos");
    session.WebLinks.Urls << QStringLiteral("http://web/1") << QStringLiteral("http://web/2");
    // The first entry that matches wins.
    EXPECT_EQ(session.WebLinks.GetUrl(QStringLiteral("/USERS/alice/photos")), QStringLiteral("http://web/1"));
    EXPECT_TRUE(session.WebLinks.HasLink(QStringLiteral("/users/ALICE/photos")));
    EXPECT_FALSE(session.WebLinks.HasLink(QStringLiteral("/users/alice/Photo")));
}

TEST(WebLinks, ListsOutOfStepGiveNoAddress)
{
    TLxWebLinks links;
    links.Names << QStringLiteral("/a");
    // HasLink asks the names alone and finds the entry at index 0, while GetUrl finds no address
    // at that index and gives an empty text instead of reading past the list.
    EXPECT_TRUE(links.HasLink(QStringLiteral("/a")));
    EXPECT_EQ(links.GetUrl(QStringLiteral("/a")), QString());
}

} // namespace
