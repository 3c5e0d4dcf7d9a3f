// The mail client's data model without a server: flags, ownership and reading windows, sorting, the message texts,
// and the address and folder-name routines.
#include "foundation/Boss.h"
#include "foundation/Exception.h"
#include "foundation/FormatSettings.h"
#include "foundation/LxSharedUtils.h"
#include "foundation/Translate.h"
#include "mail/LxMCDataClasses.h"
#include "mail/LxMCThreads.h"
#include "mail/LxMessage.h"
#include "mail/LxMessageList.h"
#include "tests/support/TestPrinters.h"

#include <QDir>
#include <QLocale>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Atomic because messages are also freed on a worker thread. Shared by all tests, so the fixture
// sets it back to zero before each.
std::atomic<int> destroyed { 0 };

// Counts its destruction, so that a test sees a message freed, and freed once.
class CountedMessage : public TLxMessage
{
public:
    using TLxMessage::TLxMessage;
    // Overrides a virtual destructor, so a delete through a plain TLxMessage pointer, as the list
    // does it, is counted too.
    ~CountedMessage() override { ++destroyed; }
};

// The last line break makes the blank line that ends the header. Text in more goes before it, so
// it must bring its own line end, as in "Cc: c@x\r\n".
QByteArray header(const char* from, const char* subject, const char* date, const char* more = "")
{
    return QByteArray("From: ") + from + "\r\nTo: Ann <ann@example.org>\r\nSubject: " + subject + "\r\nDate: " + date
        + "\r\n" + more + "\r\n";
}

// A message of List with a parsed header, as the header download makes it.
TLxMessage* addMessage(TLxMessageList& List, const char* uid, const char* flags, const char* size,
    const QByteArray& headerBytes = header("x@example.org", "x", "Mon, 1 Jan 2024 10:00:00 +0000"))
{
    // Made on the heap because the list frees what it holds.
    auto* message
        = new CountedMessage(QString::fromLatin1(uid), &List, QString::fromLatin1(flags), QString::fromLatin1(size));
    // Parsed before Add, because Add may notify the list's listener, who then finds a finished
    // message.
    message->parseHeaders(headerBytes);
    // From here the list owns the message. The returned pointer stays good until the list lets go
    // of it, unless a reader keeps it alive.
    List.Add(message);
    return message;
}

// Gives the UIDs in the list's present order, as texts that can be compared with literals.
QStringList uids(const TLxMessageList& List)
{
    QStringList result;
    for (int i = 0; i < List.Count(); ++i)
        result << QString::number(List.Items(i)->UID);
    return result;
}

class MailModel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        destroyed = 0;
        // Sort changes this program-wide value, so without the reset a test's order would depend
        // on which tests ran before it.
        MessageSortDirection = 1;
    }
};

// --- flags

struct FlagCase : NamedCase
{
    const char* before; // the flag text the message has
    // Minus one marks the text rows because 0 is a real value here: it clears the system flags.
    int setFlags; // -1: SetFlagText(text) instead
    const char* text;
    // One bit for each system flag in the order of the full row: Seen 1, Answered 2, Flagged 4,
    // Deleted 8, Draft 16, Recent 32. Seen with Recent is 1 + 32 = 33, and all six make 63.
    quint8 flags;
    const char* flagText;
};

class MessageFlags : public ::testing::TestWithParam<FlagCase>
{
};

TEST_P(MessageFlags, FlagsAndTextAgree)
{
    const FlagCase& row = GetParam();
    TLxMessage message(QStringLiteral("1"), nullptr, QString::fromUtf8(row.before), QStringLiteral("0"));
    // The rows that set a number have a null text, so just one of the two setters may run.
    if (row.setFlags >= 0)
        message.SetFlags(quint8(row.setFlags));
    else
        message.SetFlagText(QString::fromUtf8(row.text));
    // Both sides are checked after either setter. SetFlags writes the text anew from the bits,
    // while SetFlagText works out the bits and leaves the text as given.
    EXPECT_EQ(message.Flags(), row.flags);
    EXPECT_EQ(message.FlagText(), QString::fromUtf8(row.flagText));
}

// In keyword_kept, 5 is Seen and Flagged: Recent goes, the system flags are written in their fixed
// order, and the unknown word $Forwarded follows them. The text rows keep even their spaces and
// letter case.
INSTANTIATE_TEST_SUITE_P(Table, MessageFlags,
    ::testing::Values(FlagCase { { "seen_answered" }, "", 3, nullptr, 3, "\\Seen \\Answered" },
        FlagCase { { "none" }, "\\Seen \\Flagged", 0, nullptr, 0, "" },
        FlagCase { { "all_in_order" }, "", 63, nullptr, 63, "\\Seen \\Answered \\Flagged \\Deleted \\Draft \\Recent" },
        FlagCase { { "seen_and_recent" }, "", -1, "\\Seen \\Recent", 33, "\\Seen \\Recent" },
        // The server's keywords survive a change of the system flags: a store of the flags replaces them all.
        FlagCase { { "keyword_kept" }, "\\Recent $Forwarded \\Seen", 1 | 4, nullptr, 5, "\\Seen \\Flagged $Forwarded" },
        FlagCase { { "keyword_kept_when_cleared" }, "\\Seen $Forwarded", 0, nullptr, 0, "$Forwarded" },
        // A keyword that merely contains a flag's name is no flag; IMAP's flag names ignore case.
        FlagCase { { "whole_words_only" }, "", -1, "$Seen \\Recentish \\DRAFT", 16, "$Seen \\Recentish \\DRAFT" },
        FlagCase { { "text_kept_as_given" }, "\\Seen", -1, "  \\Deleted  ", 8, "  \\Deleted  " }),
    ::testing::PrintToStringParamName());

TEST_F(MailModel, ServerTextsMakeTheMessage)
{
    TLxMessageList list;
    int changes = 0;
    list.OnChange = [&changes](TLxMessageList*) { ++changes; };
    // Declared after the list it points to, so it is destroyed first, while its owner still
    // exists.
    TLxMessage message(QStringLiteral("4294967295"), &list, QStringLiteral("\\Seen \\Recent"), QStringLiteral("1234"));
    // The highest number 32 bits can hold; a signed conversion would not manage it.
    EXPECT_EQ(message.UID, 4294967295u);
    EXPECT_EQ(message.Size, 1234u);
    EXPECT_EQ(message.Flags(), 33);
    EXPECT_EQ(message.Owner(), &list);
    EXPECT_EQ(message.ReaderCount(), 0);
    EXPECT_FALSE(message.Downloaded);
    // Made, not yet held: the list learns of it when it is added.
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(list.Count(), 0);

    // 4294967296 is one past the limit; the others are empty or not plain decimal digits. Each is
    // tried as the UID and then as the size, with the other argument valid, so the throw can come
    // only from the bad one.
    for (const char* bad : { "", "12a", "-1", "4294967296", "1e3", "0x10" }) {
        EXPECT_THROW(TLxMessage(QString::fromLatin1(bad), nullptr, QString(), QStringLiteral("0")), EConvertError)
            << bad;
        EXPECT_THROW(TLxMessage(QStringLiteral("1"), nullptr, QString(), QString::fromLatin1(bad)), EConvertError)
            << bad;
    }
}

// The list's user hears of every change on the list itself, and of flag changes with no sender; while the list is
// being filled it hears nothing.
TEST_F(MailModel, ChangesReachTheListenerExceptWhileUpdating)
{
    TLxMessageList list;
    std::vector<const void*> senders;
    list.OnChange = [&senders](TLxMessageList* sender) { senders.push_back(sender); };

    // An add, two flag changes and a sort follow, each of which would notify if this were false.
    list.Updating = true;
    TLxMessage* first = addMessage(list, "1", "", "10");
    first->SetFlags(mfSeen);
    first->SetFlagText(QStringLiteral("\\Flagged"));
    list.Sort(TLxMessageList::skUID);
    EXPECT_TRUE(senders.empty());

    list.Updating = false;
    TLxMessage* second = addMessage(list, "2", "", "10");
    second->SetFlags(mfSeen);
    second->SetFlagText(QString());
    list.Sort(0);
    list.Remove(second);
    list.Clear();
    // In order: the add gives the list, the two flag changes give null, and then sort, remove and
    // clear give the list again. Nothing is sent later for what happened during the update.
    EXPECT_EQ(senders, (std::vector<const void*> { &list, nullptr, nullptr, &list, &list, &list }));
    // Removed, not freed: it is the caller's now.
    EXPECT_EQ(second->Owner(), nullptr);
    // The one freed is first, which Clear still found in the list; second had been removed before
    // that.
    EXPECT_EQ(destroyed, 1);
    delete second;
}

// --- reading windows and the list

TEST_F(MailModel, ClearedMessageLivesUntilItsLastReaderLetsGo)
{
    TLxMessageList list;
    TLxMessage* read = addMessage(list, "1", "", "10");
    addMessage(list, "2", "", "10");
    // The argument is the new number of readers, not a step: after the next line there are two.
    read->SetReaderCount(1);
    read->SetReaderCount(2);

    // The unread message is freed at once. The one being read is only taken out of the list, since
    // two windows still use it.
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(destroyed, 1);
    // Without an owner there is no list to search, so the neighbour calls must give null and not
    // reach into the old list.
    EXPECT_EQ(read->Owner(), nullptr);
    EXPECT_EQ(read->PreviousMessage(), nullptr);
    EXPECT_EQ(read->NextMessage(), nullptr);

    read->SetReaderCount(1);
    EXPECT_EQ(destroyed, 1);
    // No owner and no reader left, so the message frees itself here. The pointer must not be used
    // after this line.
    read->SetReaderCount(0);
    EXPECT_EQ(destroyed, 2);
}

TEST_F(MailModel, ReaderOfAHeldMessageFreesNothing)
{
    {
        TLxMessageList list;
        TLxMessage* read = addMessage(list, "1", "", "10");
        read->SetReaderCount(1);
        // Reaching zero readers frees a message only if no list owns it. Were it freed here, the
        // list would be left with a dead pointer.
        read->SetReaderCount(0);
        EXPECT_EQ(destroyed, 0);
        EXPECT_EQ(list.Count(), 1);
    }
    // The list's end frees what it holds.
    EXPECT_EQ(destroyed, 1);
}

// The download clears the list on its worker while reading windows let go of messages on the main thread: each
// message is freed exactly once whichever comes first (the sanitizer run sees a double free or a leak).
TEST_F(MailModel, ClearOnAWorkerAndReadersLettingGoFreeEachMessageOnce)
{
    // Many short rounds give the two threads many chances to meet in a different order.
    constexpr int rounds = 200;
    constexpr int perRound = 20;
    for (int round = 0; round < rounds; ++round) {
        TLxMessageList list;
        std::vector<TLxMessage*> read;
        for (int i = 0; i < perRound; ++i) {
            TLxMessage* message = addMessage(list, "1", "", "1");
            message->SetReaderCount(1);
            read.push_back(message);
        }
        // Runs against the loop below without any lock in the test. If Clear reaches a message
        // first, the reader's release frees it; if the reader is first, Clear does.
        std::thread worker([&list] { list.Clear(); });
        for (TLxMessage* message : read)
            message->SetReaderCount(0);
        // Joined before the list goes out of scope, as the worker still uses it, and a thread
        // destroyed unjoined ends the program.
        worker.join();
    }
    // 200 rounds of 20 messages make 4000: a lower count is a leak, a higher one a double free.
    EXPECT_EQ(destroyed, rounds * perRound);
}

TEST_F(MailModel, PreviousAndNextSkipDeletedMessages)
{
    // Messages 1, 3 and 5 are deleted, which leaves 2 and 4 as each other's neighbours.
    TLxMessageList list;
    TLxMessage* a = addMessage(list, "1", "\\Deleted", "1");
    TLxMessage* b = addMessage(list, "2", "\\Seen", "1");
    TLxMessage* c = addMessage(list, "3", "\\Seen \\Deleted", "1");
    TLxMessage* d = addMessage(list, "4", "", "1");
    TLxMessage* e = addMessage(list, "5", "\\Deleted", "1");

    EXPECT_EQ(d->PreviousMessage(), b);
    EXPECT_EQ(b->NextMessage(), d);
    // Message 1 does stand before it, but it is deleted, so the search runs off the start and
    // gives null.
    EXPECT_EQ(b->PreviousMessage(), nullptr);
    EXPECT_EQ(d->NextMessage(), nullptr);
    // The starting message may itself be deleted, as here and in the next two checks; only the
    // ones passed over are tested.
    EXPECT_EQ(a->NextMessage(), b);
    EXPECT_EQ(e->PreviousMessage(), d);
    EXPECT_EQ(c->PreviousMessage(), b);

    TLxMessage alone;
    EXPECT_EQ(alone.PreviousMessage(), nullptr);
    EXPECT_EQ(alone.NextMessage(), nullptr);
}

TEST_F(MailModel, FreedMessageLeavesItsList)
{
    TLxMessageList list;
    addMessage(list, "1", "", "1");
    TLxMessage* second = addMessage(list, "2", "", "1");
    addMessage(list, "3", "", "1");
    // The destructor takes the message out of its owner. Otherwise the list would still show it,
    // and would free it a second time at its own end.
    delete second;
    EXPECT_EQ(uids(list), (QStringList { QStringLiteral("1"), QStringLiteral("3") }));
}

// --- sorting

TEST_F(MailModel, SortingTwiceReversesAndANewKeyStartsAscending)
{
    TLxMessageList list;
    addMessage(list, "2", "", "300", header("b@x", "Beta", "Tue, 2 Jan 2024 10:00:00 +0000"));
    addMessage(list, "3", "", "100", header("a@x", "alpha", "Mon, 1 Jan 2024 11:00:00 +0100"));
    addMessage(list, "1", "", "200", header("C@x", "Gamma", "Mon, 1 Jan 2024 10:30:00 +0000"));
    addMessage(list, "4", "", "50", "No-Date: yes\r\n\r\n");
    // A new list has the date as its key before any sort.
    EXPECT_EQ(list.SortKey, TLxMessageList::skDate);

    // The key to sort by, then the order and the program-wide direction expected after it.
    struct Step
    {
        quint8 key;
        QStringList order;
        qint32 direction;
    };
    // The steps run in turn on one list, and each result depends on the key and direction left by
    // the step before, so they cannot be reordered or taken out singly. Sizes 50, 100, 200 and 300
    // belong to UIDs 4, 3, 1 and 2, hence the order on Size.
    const Step steps[] = {
        { TLxMessageList::skUID, { "1", "2", "3", "4" }, 1 },
        { TLxMessageList::skUID, { "4", "3", "2", "1" }, -1 },
        // Its own direction, not the last key's: the first sort on Size is ascending.
        { TLxMessageList::skSize, { "4", "3", "1", "2" }, 1 },
        // By the moment, whatever the zone: 11:00 +0100 is before 10:30 +0000; no date sorts as the oldest.
        { TLxMessageList::skDate, { "4", "3", "1", "2" }, 1 },
        // Case counts: capitals before small letters; an empty From first.
        { TLxMessageList::skFrom, { "4", "1", "3", "2" }, 1 },
        { TLxMessageList::skSubject, { "4", "2", "1", "3" }, 1 },
        { TLxMessageList::skSubject, { "3", "1", "2", "4" }, -1 },
        // 0 sorts again by the last key and direction.
        { 0, { "3", "1", "2", "4" }, -1 },
        { TLxMessageList::skUID, { "1", "2", "3", "4" }, 1 },
    };
    for (const Step& step : steps) {
        list.Sort(step.key);
        EXPECT_EQ(uids(list), step.order) << "key " << int(step.key);
        EXPECT_EQ(MessageSortDirection, step.direction) << "key " << int(step.key);
    }
    EXPECT_EQ(list.SortKey, TLxMessageList::skUID);
    // Each key's direction is stored in the list, and that of Subject outlasts the later sort on
    // UID.
    EXPECT_EQ(list.SortDirections[TLxMessageList::skSubject], -1);
}

TEST_F(MailModel, SortWithoutKeyFollowsTheProgramWideDirection)
{
    TLxMessageList list;
    addMessage(list, "1", "", "1", header("a@x", "a", "Tue, 2 Jan 2024 10:00:00 +0000"));
    addMessage(list, "2", "", "1", header("a@x", "a", "Mon, 1 Jan 2024 10:00:00 +0000"));
    // At program start: ascending by date, which the list view shows newest first.
    list.Sort(0);
    EXPECT_EQ(uids(list), (QStringList { QStringLiteral("2"), QStringLiteral("1") }));
    // Changed behind the list's back: the next Sort(0) must read this value and not one the list
    // remembers. UID 2 has the earlier date, so it now comes last.
    MessageSortDirection = -1;
    list.Sort(0);
    EXPECT_EQ(uids(list), (QStringList { QStringLiteral("1"), QStringLiteral("2") }));
}

// --- texts of a message

class MessageTexts : public MailModel
{
protected:
    void SetUp() override
    {
        // Overriding SetUp hides the base one, so the counter and the sort direction are reset
        // only through this call.
        MailModel::SetUp();
        // The American locale supplies English day and month names; the formats are then fixed
        // below, so the machine's own settings play no part.
        FormatSettings settings = FormatSettings::fromLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        settings.ShortDateFormat = QStringLiteral("yyyy/mm/dd");
        settings.ShortTimeFormat = QStringLiteral("hh:nn");
        settings.LongDateFormat = QStringLiteral("dddd d mmmm yyyy");
        settings.LongTimeFormat = QStringLiteral("hh:nn:ss");
        // A slash in a date format stands for this separator, so yyyy/mm/dd comes out as
        // 2024-03-05.
        settings.DateSeparator = QStringLiteral("-");
        // Kept before the replacement, because the settings are program-wide and TearDown has to
        // put them back.
        previous = FormatSettings::current();
        FormatSettings::setCurrent(settings);
        // Local time becomes one hour ahead of UTC in winter and two in summer, whatever zone the
        // machine is in.
        qputenv("TZ", "Europe/Stockholm");
    }
    void TearDown() override
    {
        FormatSettings::setCurrent(previous);
        qunsetenv("TZ");
    }

    FormatSettings previous;
};

TEST_F(MessageTexts, DatesInLocalTime)
{
    TLxMessage message;
    ASSERT_TRUE(message.parseHeaders(header("a@x", "s", "Tue, 5 Mar 2024 13:03:07 +0000")));
    // 13:03 UTC is 14:03 in Stockholm in March, before summer time begins.
    EXPECT_EQ(message.ListDateText(), QStringLiteral("2024-03-05 14:03"));
    EXPECT_EQ(message.LongDateText(true), QStringLiteral("Tue, 5 Mar 2024 14:03:07 +0100"));
    EXPECT_EQ(message.LongDateText(false), QStringLiteral("Tuesday 5 March 2024 (14:03:07)"));

    // Summer time has its own offset.
    ASSERT_TRUE(message.parseHeaders(header("a@x", "s", "Sat, 20 Jul 2024 23:30:00 -0400")));
    // 23:30 at -0400 is 03:30 UTC on the 21st, and 05:30 two hours ahead. The weekday and the date
    // must move along with the hour.
    EXPECT_EQ(message.LongDateText(true), QStringLiteral("Sun, 21 Jul 2024 05:30:00 +0200"));

    // Today shows the time alone.
    const QDateTime noon(QDate::currentDate(), QTime(12, 0));
    ASSERT_TRUE(message.parseHeaders("Date: " + noon.toString(Qt::RFC2822Date).toLatin1() + "\r\n\r\n"));
    EXPECT_EQ(message.ListDateText(), QStringLiteral("12:00"));

    ASSERT_TRUE(message.parseHeaders("Subject: no date\r\n\r\n"));
    // A header without a date still parses, and its date texts are empty. The message is reused
    // throughout, so each parse must also wipe what the one before had set.
    EXPECT_EQ(message.ListDateText(), QString());
    EXPECT_EQ(message.LongDateText(true), QString());
}

TEST_F(MessageTexts, RecipientsSizeAndAttachmentMark)
{
    TLxMessage message(QStringLiteral("1"), nullptr, QString(), QStringLiteral("2048"));
    ASSERT_TRUE(message.parseHeaders("To: Ann <ann@x.org>, \"Doe, John\" <j@x.org>\r\nCc: c@x.org\r\n"
                                     "Content-Type: Multipart/Mixed; boundary=b\r\n\r\n"));
    // The comma inside the quoted name does not split the recipient, and the list is joined with
    // semicolons.
    EXPECT_EQ(message.ToText(false), QStringLiteral("Ann <ann@x.org>; \"Doe, John\" <j@x.org>"));
    // True adds the Cc recipients in parentheses. Further down there are none, and the parentheses
    // go too.
    EXPECT_EQ(message.ToText(true), QStringLiteral("Ann <ann@x.org>; \"Doe, John\" <j@x.org> (c@x.org)"));
    EXPECT_EQ(message.CcText(), QStringLiteral("c@x.org"));
    // Counted in units of 1024 bytes: 2048 / 1024 = 2.00.
    EXPECT_EQ(message.SizeText(), QStringLiteral("2.00 kB"));
    // The content type is written with capitals here, so the comparison must ignore case.
    EXPECT_TRUE(message.IsMultipartMixed());

    ASSERT_TRUE(message.parseHeaders("To: ann@x.org\r\nContent-Type: multipart/alternative; boundary=b\r\n\r\n"));
    EXPECT_EQ(message.ToText(true), QStringLiteral("ann@x.org"));
    EXPECT_FALSE(message.IsMultipartMixed());
}

// --- routines

TEST(MailAddresses, SameAndExtract)
{
    struct Same
    {
        const char* a;
        const char* b;
        bool same;
    };
    // Only the part in angle brackets is compared, or the whole text if there are none, without
    // regard to case, even beyond ASCII. Spaces count, which is why a trailing one makes two
    // addresses differ.
    for (const Same& row : {
             Same { "Ann <ANN@x.org>", "ann@X.ORG", true },
             Same { "Ann <ann@x.org>", "Bob <ann@x.org>", true },
             Same { "ann@x.org", "ann@x.org ", false },
             Same { "<a@x> trailing", "a@x", true },
             // No ">": the rest after "<" is the address.
             Same { "Ann <ann@x.org", "ann@x.org", true },
             Same { "Ann <ann@x.org>", "Ann <bob@x.org>", false },
             Same { "Åsa <åsa@x.se>", "ÅSA@X.SE", true },
         })
        EXPECT_EQ(SameMailAddress(QString::fromUtf8(row.a), QString::fromUtf8(row.b)), row.same)
            << row.a << " / " << row.b;

    struct Extract
    {
        const char* text;
        const char* address;
    };
    // Stricter than the comparison above: an unclosed bracket gives the whole text back. The
    // address starts at the first "<", even one inside a quoted name, and a bracketed part that is
    // no address gives an empty text.
    for (const Extract& row : {
             Extract { "Ann Andersson <ann@x.org>", "ann@x.org" },
             Extract { "ann@x.org", "ann@x.org" },
             Extract { "Ann <no address>", "" },
             Extract { "", "" },
             Extract { "\"a<b\" <c@d>", "b\" <c@d" },
             Extract { "x@y> <", "x@y> <" },
             Extract { "Ann <ann@x.org", "Ann <ann@x.org" },
         })
        EXPECT_EQ(ExtractMailAddress(QString::fromUtf8(row.text)), QString::fromUtf8(row.address)) << row.text;
}

TEST(MailTexts, HtmlToPlainText)
{
    struct Row
    {
        const char* html;
        const char* text;
    };
    // Tags have to go before the entities are decoded; the other way round, "&lt;tag&gt;" would
    // become a tag and vanish. A lone ">" is dropped, leaving the two spaces around it, and
    // entities it does not know stay as written.
    for (const Row& row : {
             Row { "a &lt; b", "a < b" },
             // Escaped angle brackets are text, not a tag.
             Row { "x &lt;tag&gt; y", "x <tag> y" },
             Row { "<p class=\"q\">Hello <b>you</b></p>&amp; &quot;more&quot;", "Hello you& \"more\"" },
             Row { "caf&eacute;&nbsp;ok", "café ok" },
             Row { "1 > 0", "1  0" },
             // A tag cut off drops the rest.
             Row { "text <a href=", "text " },
             Row { "", "" },
             Row { "&#60;&unknown;", "&#60;&unknown;" },
         })
        EXPECT_EQ(HtmlToPlainText(QString::fromUtf8(row.html)), QString::fromUtf8(row.text)) << row.html;
}

TEST(MailFolders, ForbiddenCharactersAndSystemFolders)
{
    EXPECT_EQ(ForbiddenFolderChars, QStringLiteral("\\.!?:\"<\\>|*'"));
    // Twelve characters but eleven different ones, as the backslash is there twice.
    EXPECT_EQ(ForbiddenFolderChars.size(), 12);
    for (const QChar c : ForbiddenFolderChars) {
        const QString name = QStringLiteral("a") + c + QStringLiteral("b");
        EXPECT_TRUE(HasForbiddenFolderChars(name, false)) << name.toStdString();
        // True lets the full stop through and nothing else, for names in which it separates the
        // levels.
        EXPECT_EQ(HasForbiddenFolderChars(name, true), c != QLatin1Char('.')) << name.toStdString();
    }
    for (const char* name : { "", "Plain name", "Entwürfe/2024", "a-b_c&d", "a;b" })
        EXPECT_FALSE(HasForbiddenFolderChars(QString::fromUtf8(name), false)) << name;

    for (const char* name : { "INBOX", "INBOX.Sent", "INBOX.Drafts", "INBOX.Trash" })
        EXPECT_TRUE(IsSystemFolder(QString::fromLatin1(name))) << name;
    // The match is on the whole name and its exact case, so a subfolder of Trash or another
    // spelling is an ordinary folder.
    for (const char* name : { "Inbox", "INBOX.trash", "INBOX.Trash.old", "INBOX.", "INBOX.Junk", "" })
        EXPECT_FALSE(IsSystemFolder(QString::fromLatin1(name))) << name;
    EXPECT_TRUE(IsTrashFolder(QStringLiteral("INBOX.Trash")));
    EXPECT_FALSE(IsTrashFolder(QStringLiteral("INBOX.Sent")));
    EXPECT_FALSE(IsTrashFolder(QStringLiteral("INBOX.Trash.x")));
}

class FolderNames : public ::testing::Test
{
protected:
    // The program folder is the one whose data/locale directory holds the catalogs the tests load.
    void SetUp() override { qputenv("ORVAN_EXE_FOLDER", ORVAN_TEST_PROGRAM_FOLDER); }
    void TearDown() override
    {
        // The language is program-wide, so one loaded by a test must not stay for the next. It is
        // reset while the folder variable is still set.
        InitLanguage(QString());
        qunsetenv("ORVAN_EXE_FOLDER");
    }

    // Each server name to its display name and back, and each display name back to itself.
    static void expectRoundTrips(const char* language)
    {
        // Among these are near misses that must not be taken for system folders, such as
        // "INBOX.drafts" and "INBOX.Drafts.old", and names with nothing after the full stop or
        // with Inbox in the middle.
        for (const char* imap : { "INBOX", "INBOX.Drafts", "INBOX.Sent", "INBOX.Trash", "INBOX.Projects",
                 "INBOX.Projects.2024", "INBOX.Entw&APw-rfe", "INBOX.R&-D", "INBOX.", "INBOX.Drafts.old",
                 "INBOX.drafts", "INBOX.Inbox.Trash", "Archive", "Archive.INBOX.x", "~&ZeVnLIqe-" }) {
            const QString name = QString::fromLatin1(imap);
            const QString display = ImapToDisplayName(name);
            EXPECT_EQ(DisplayToImapName(display), name) << language << ": " << imap;
            EXPECT_EQ(ImapToDisplayName(DisplayToImapName(display)), display) << language << ": " << imap;
        }
    }
};

TEST_F(FolderNames, EnglishBothWays)
{
    struct Row
    {
        const char* imap;
        const char* display;
    };
    // Server names are in modified UTF-7: "&APw-" is ü, and a plain ampersand is written "&-", so
    // "R&-D" is shown as "R&D".
    for (const Row& row : {
             Row { "INBOX", "Inbox" },
             Row { "INBOX.Trash", "Inbox.Trash" },
             Row { "INBOX.Drafts", "Inbox.Drafts" },
             Row { "INBOX.Sent", "Inbox.Sent" },
             Row { "INBOX.Holiday 2024", "Inbox.Holiday 2024" },
             Row { "INBOX.Entw&APw-rfe", "Inbox.Entwürfe" },
             Row { "INBOX.R&-D", "Inbox.R&D" },
             // "INBOX." further in does not make a folder of the Inbox.
             Row { "Archive.INBOX.x", "Archive.INBOX.x" },
             Row { "~peter.&ZeVnLIqe-", "~peter.日本語" },
         }) {
        EXPECT_EQ(ImapToDisplayName(QString::fromLatin1(row.imap)), QString::fromUtf8(row.display)) << row.imap;
        EXPECT_EQ(DisplayToImapName(QString::fromUtf8(row.display)), QString::fromLatin1(row.imap)) << row.display;
    }
    // Not valid modified UTF-7: shown as it came.
    EXPECT_EQ(ImapToDisplayName(QStringLiteral("INBOX.&Jjo")), QStringLiteral("Inbox.&Jjo"));
    expectRoundTrips("en");
}

TEST_F(FolderNames, SwedishBothWays)
{
    // Fatal, because without the catalog every check below would fail for the same reason.
    ASSERT_TRUE(InitLanguage(QStringLiteral("sv")));
    EXPECT_EQ(ImapToDisplayName(QStringLiteral("INBOX")), QStringLiteral("Inkorg"));
    EXPECT_EQ(ImapToDisplayName(QStringLiteral("INBOX.Trash")), QStringLiteral("Inkorg.Papperskorgen"));
    // Only the Inbox part is translated; a folder the user named keeps its name.
    EXPECT_EQ(ImapToDisplayName(QStringLiteral("INBOX.Kvitton")), QStringLiteral("Inkorg.Kvitton"));
    EXPECT_EQ(DisplayToImapName(QStringLiteral("Inkorg.Utkast")), QStringLiteral("INBOX.Drafts"));
    EXPECT_EQ(DisplayToImapName(QStringLiteral("Inkorg.Skickat")), QStringLiteral("INBOX.Sent"));
    // "Inbox" is not the Inbox's display name in Swedish, so this is taken for some other folder
    // and left alone.
    EXPECT_EQ(DisplayToImapName(QStringLiteral("Inbox.Trash")), QStringLiteral("Inbox.Trash"));
    expectRoundTrips("sv");
}

// The system folders' display names are translated as whole texts; each must be the translated "Inbox", a full
// stop and the translated last word, or the two conversions would not give each other's names back.
TEST_F(FolderNames, EveryCatalogTranslatesSystemFoldersConsistently)
{
    const QDir catalogs(QStringLiteral(ORVAN_TEST_PROGRAM_FOLDER "data/locale"));
    const QStringList files = catalogs.entryList({ QStringLiteral("*.qm") }, QDir::Files);
    // With no catalogs found the loop would check nothing and the test would pass.
    ASSERT_FALSE(files.isEmpty()) << catalogs.path().toStdString();
    for (const QString& file : files) {
        // Cuts off ".qm", so sv.qm gives the language code sv.
        const QString code = file.chopped(3);
        ASSERT_TRUE(InitLanguage(code)) << code.toStdString();
        // Untranslated texts would satisfy the sums below as well, "Inbox.Sent" being "Inbox" +
        // "." + "Sent", so this shows that the catalog is really in use.
        EXPECT_NE(_("Inbox"), QStringLiteral("Inbox")) << code.toStdString();
        EXPECT_EQ(_("Inbox.Drafts"), _("Inbox") + QLatin1Char('.') + _("Drafts")) << code.toStdString();
        EXPECT_EQ(_("Inbox.Sent"), _("Inbox") + QLatin1Char('.') + _("Sent")) << code.toStdString();
        EXPECT_EQ(_("Inbox.Trash"), _("Inbox") + QLatin1Char('.') + _("Trash")) << code.toStdString();
        expectRoundTrips(code.toUtf8().constData());
    }
}

// --- the picture workers

// The queue lives with its scope; a download still running when the program ends is killed and waited for.
TEST(ImageJobs, QueueLivesWithItsScopeAndStopsItsWorkers)
{
    EXPECT_EQ(ImageJobQueue(), nullptr);
    // Declared outside the block because the worker still writes to it while the scope is ending.
    std::atomic<bool> killedSeen { false };
    {
        const mail::ImageJobQueueScope scope;
        ASSERT_NE(ImageJobQueue(), nullptr);
        bool done = false;
        ImageJobQueue()->Start(
            1, QThread::NormalPriority, [](TWorker*) {}, [&done](TWorker*) { done = true; });
        // Must not return before the finishing callback has run, as done is read right after it.
        ImageJobQueue()->WaitAll(nullptr);
        EXPECT_TRUE(done);

        // Loops until it is killed, so nothing but the end of the scope stops it. It has no
        // finishing callback.
        ImageJobQueue()->Start(2, QThread::NormalPriority,
            [&killedSeen](TWorker* worker) {
                while (!worker->IsKilled())
                    QThread::msleep(1);
                killedSeen = true;
            },
            {});
    }
    // Already true right after the block, so the scope's end waited for the worker and did not
    // just signal it.
    EXPECT_TRUE(killedSeen);
    EXPECT_EQ(ImageJobQueue(), nullptr);
}

} // namespace
