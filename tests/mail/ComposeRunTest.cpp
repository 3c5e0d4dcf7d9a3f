// The compose window's work without a window, against a private dovecot and an SMTP sink: the send with its copy in
// "INBOX.Sent", the draft a sent or saved message replaces, and the fetch of the original with its abort.
#include "mail/ComposeRun.h"
#include "mail/ComposeFields.h"
#include "mail/LxMessage.h"
#include "mail/LxMessageList.h"

#include "tests/mail/SendingMailTest.h"
#include "tests/support/EventWait.h"
#include "tests/support/HoldingRelay.h"
#include "tests/support/TestPrinters.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

using mail::ComposeRun;
using mail::ComposeState;
using mail::ComposeStep;
using mail::DraftOutcome;
using mail::SendOutcome;

const QString kSent = QStringLiteral("INBOX.Sent");
const QString kDrafts = QStringLiteral("INBOX.Drafts");
const QString kInbox = QStringLiteral("INBOX");

// What a run told while the log lived.
struct RunLog
{
    explicit RunLog(ComposeRun& Run)
    {
        connections << QObject::connect(
            &Run, &ComposeRun::progress, &Run, [this, &Run](ComposeStep Step, qint64 Done, qint64 Total) {
                steps << Step;
                states << Run.State();
                last[int(Step)] = Done;
                total = Total;
            });
        connections << QObject::connect(
            &Run, &ComposeRun::recipientsRejected, &Run, [this](const QStringList& Rejected) { rejected = Rejected; });
        connections << QObject::connect(
            &Run, &ComposeRun::received, &Run, [this](qint64 Total, qint64) { received = Total; });
        connections << QObject::connect(&Run, &ComposeRun::fetched, &Run, [this](bool Ok, const QString& Result) {
            ++fetches;
            fetchedOk = Ok;
            fetchResult = Result;
        });
    }
    ~RunLog()
    {
        for (const QMetaObject::Connection& connection : connections)
            QObject::disconnect(connection);
    }
    RunLog(const RunLog&) = delete;
    RunLog& operator=(const RunLog&) = delete;

    // Each step once, in the order told.
    QList<ComposeStep> stepOrder() const
    {
        QList<ComposeStep> order;
        for (ComposeStep step : steps) {
            if (order.isEmpty() || order.constLast() != step)
                order << step;
        }
        return order;
    }

    QList<ComposeStep> steps;
    QList<ComposeState> states;
    qint64 last[3] = {};
    qint64 total = 0;
    QStringList rejected;
    qint64 received = 0;
    int fetches = 0;
    bool fetchedOk = false;
    QString fetchResult;
    QList<QMetaObject::Connection> connections;
};

class ComposeRunTest : public testsupport::SendingMailTest
{
protected:
    void SetUp() override
    {
        SendingMailTest::SetUp();
        m_run.SetMailClientUser(m_user.get());
    }

    // Logs the user in again through Port.
    void login(quint16 Port)
    {
        identity().SetImapPort(Port);
        ASSERT_TRUE(identity().Login()) << qPrintable(identity().LastResult());
    }

    // The window's part: the message built from its fields.
    ComposeRun::Prepare prepare(const QStringList& To, const QString& Subject = QStringLiteral("Plans"))
    {
        return [this, To, Subject](TLxMessage& Outgoing, QString& Recipients) {
            ++m_prepared;
            mail::OutgoingFields fields;
            fields.From = identity().FromText();
            fields.To = To;
            fields.Subject = Subject;
            fields.Body = QStringLiteral("Meet at ten.\n");
            QString error;
            return mail::PrepareOutgoingMessage(Outgoing, fields, Recipients, error);
        };
    }

    // The messages of Folder the server lists: a deleted one may stay in the maildir until an expunge.
    int listed(const QString& Folder)
    {
        EXPECT_TRUE(identity().DownloadHeaders(Folder, {})) << qPrintable(identity().LastResult());
        return identity().Messages().Count();
    }

    // A draft appended to the drafts and listed: the listed message with the highest UID.
    TLxMessage* storedDraft(const QString& Subject)
    {
        TLxMessage draft;
        draft.setFrom(identity().FromText());
        draft.setTo({ QStringLiteral("bob@example.org") });
        draft.setSubject(Subject);
        draft.composeText(QStringLiteral("To be finished.\n"));
        EXPECT_TRUE(identity().AppendDraft(draft)) << qPrintable(identity().LastResult());
        EXPECT_TRUE(identity().DownloadHeaders(kDrafts, {})) << qPrintable(identity().LastResult());
        TLxMessageList& list = identity().Messages();
        TLxMessage* stored = list.Count() > 0 ? list.Items(0) : nullptr;
        for (int i = 1; i < list.Count(); ++i) {
            if (list.Items(i)->UID > stored->UID)
                stored = list.Items(i);
        }
        return stored;
    }

    // Loads Message in Mode and waits for its fetch to end.
    bool loadFetched(TLxMessage* Message, quint8 Mode, RunLog& Log)
    {
        m_run.Load(Message, Mode);
        m_run.FetchOriginal();
        EXPECT_EQ(m_run.State(), ComposeState::Downloading);
        const bool ended
            = testsupport::processEventsUntil([&Log] { return Log.fetches > 0; }, std::chrono::seconds(30));
        EXPECT_EQ(m_run.State(), ComposeState::Editing);
        return ended && Log.fetchedOk;
    }

    ComposeRun m_run;
    int m_prepared = 0;
};

// Each outcome of a send: where the message went, what is told, and the state it leaves.
TEST_F(ComposeRunTest, SendOutcomes)
{
    struct Case
    {
        const char* name;
        QStringList to;
        bool buildFails;
        bool sentFolderMissing;
        SendOutcome outcome;
        ComposeState state;
        int atSink;
        int inSent;
        QStringList rejected;
    };
    const QString bob = QStringLiteral("bob@example.org");
    const QString refused = QStringLiteral("550-carl@example.org");
    const Case cases[] = {
        { "taken, one recipient refused", { bob, refused }, false, false, SendOutcome::Done, ComposeState::Sent, 1, 1,
            { refused } },
        // The SMTP server's text comes back for the window to show; the state is the one before.
        { "every recipient refused", { refused }, false, false, SendOutcome::NotSent, ComposeState::Editing, 0, 0, {} },
        // Sent all the same: the window must not offer it as an unsent draft.
        { "sent folder missing", { bob }, false, true, SendOutcome::NotStored, ComposeState::Sent, 1, 0, {} },
        { "not built", { bob }, true, false, SendOutcome::NotPrepared, ComposeState::Editing, 0, 0, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ComposeRun run;
        run.SetMailClientUser(m_user.get());
        run.Load(nullptr, cmNew);
        RunLog log(run);
        if (c.sentFolderMissing) {
            ASSERT_TRUE(identity().DeleteFolder(kSent)) << qPrintable(identity().LastResult());
        }
        const int sinkBefore = int(sink->messages().size());
        const int sentBefore = c.sentFolderMissing ? 0 : folderCount(kSent);
        QString reply;
        const auto build
            = c.buildFails ? ComposeRun::Prepare([](TLxMessage&, QString&) { return false; }) : prepare(c.to);
        EXPECT_EQ(run.Send(build, reply), c.outcome);
        EXPECT_EQ(run.State(), c.state);
        EXPECT_EQ(int(sink->messages().size()) - sinkBefore, c.atSink);
        EXPECT_EQ(c.sentFolderMissing ? 0 : folderCount(kSent) - sentBefore, c.inSent);
        EXPECT_EQ(log.rejected, c.rejected);
        EXPECT_EQ(reply.startsWith(QLatin1String("(All recipients rejected.) ")), c.outcome == SendOutcome::NotSent)
            << qPrintable(reply);
        // Every step is told while Sending, in order, and counts up to the whole message.
        for (ComposeState state : log.states)
            EXPECT_EQ(state, ComposeState::Sending);
        if (c.outcome == SendOutcome::Done) {
            EXPECT_EQ(log.stepOrder(),
                (QList<ComposeStep> { ComposeStep::Connecting, ComposeStep::Sending, ComposeStep::Storing }));
            EXPECT_GT(log.total, 0);
            EXPECT_GE(log.last[int(ComposeStep::Sending)], log.total);
            EXPECT_GE(log.last[int(ComposeStep::Storing)], log.total);
            EXPECT_TRUE(sink->messages().constLast().data.contains("From: Ann Lee <ann@orvan.example>"));
        }
        if (c.outcome == SendOutcome::NotPrepared) {
            EXPECT_TRUE(log.steps.isEmpty());
        }
        if (c.sentFolderMissing) {
            ASSERT_TRUE(identity().CreateFolder(kSent)) << qPrintable(identity().LastResult());
        }
    }
}

// Events run while a send waits for its servers: a second send or a draft asked for then is refused without
// building anything. A send after a sent one counts its bytes from zero again.
TEST_F(ComposeRunTest, NothingElseStartsWhileSending)
{
    m_run.Load(nullptr, cmNew);
    std::optional<SendOutcome> second;
    std::optional<DraftOutcome> draft;
    QList<qint64> lastSent;
    QObject::connect(&m_run, &ComposeRun::progress, &m_run, [&](ComposeStep Step, qint64 Done) {
        if (Step == ComposeStep::Connecting)
            lastSent << 0;
        if (Step != ComposeStep::Sending)
            return;
        lastSent.last() = Done;
        if (second)
            return;
        QString ignored;
        second = m_run.Send(prepare({ QStringLiteral("cid@example.org") }), ignored);
        draft = m_run.SaveDraft(prepare({ QStringLiteral("cid@example.org") }));
    });
    const int sinkBefore = int(sink->messages().size());
    const int draftsBefore = folderCount(kDrafts);
    QString reply;
    ASSERT_EQ(m_run.Send(prepare({ QStringLiteral("bob@example.org") }), reply), SendOutcome::Done);
    EXPECT_EQ(second, SendOutcome::NotPrepared);
    EXPECT_EQ(draft, DraftOutcome::NotPrepared);
    EXPECT_EQ(m_prepared, 1);
    EXPECT_EQ(int(sink->messages().size()) - sinkBefore, 1);
    EXPECT_EQ(folderCount(kDrafts), draftsBefore);

    ASSERT_EQ(m_run.Send(prepare({ QStringLiteral("bob@example.org") }), reply), SendOutcome::Done);
    EXPECT_EQ(m_run.State(), ComposeState::Sent);
    ASSERT_EQ(lastSent.size(), 2);
    EXPECT_GT(lastSent[0], 0);
    // The same message again, give or take its date and id: not the sum of both sends.
    EXPECT_LT(lastSent[1], lastSent[0] * 3 / 2);
}

// An edited draft is replaced by the draft saved from it, and by the message sent from it; a forwarded draft stays,
// and so does one whose list was cleared, whose UID may then name another folder's message.
TEST_F(ComposeRunTest, DraftReplacedOnlyWhenEditedAndStillListed)
{
    enum class Action { SaveDraft, Send };
    struct Case
    {
        const char* name;
        quint8 mode;
        Action action;
        bool otherFolderSelected;
        int draftsChange;
    };
    const Case cases[] = {
        { "edited draft saved", cmEditDraft, Action::SaveDraft, false, 0 },
        { "edited draft sent", cmEditDraft, Action::Send, false, -1 },
        { "forwarded draft saved", cmForward, Action::SaveDraft, false, 1 },
        { "edited draft saved after another folder was selected", cmEditDraft, Action::SaveDraft, true, 1 },
    };
    // The other folder holds messages under the UIDs the drafts get, which must stay untouched.
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(dovecot->seedMessage(kUser, kInbox, "From: bob@example.org\r\nSubject: Kept\r\n\r\nText.\r\n"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ComposeRun run;
        run.SetMailClientUser(m_user.get());
        RunLog log(run);
        TLxMessage* stored = storedDraft(QStringLiteral("Half done"));
        ASSERT_NE(stored, nullptr);
        ASSERT_TRUE(stored->Flags() & mfDraft);
        const int draftsBefore = identity().Messages().Count();
        run.Load(stored, c.mode);
        run.FetchOriginal();
        ASSERT_TRUE(testsupport::processEventsUntil([&log] { return log.fetches > 0; }, std::chrono::seconds(30)));
        ASSERT_TRUE(log.fetchedOk) << qPrintable(log.fetchResult);
        int inboxBefore = 0;
        if (c.otherFolderSelected) {
            inboxBefore = listed(kInbox);
            // The run keeps the original its list let go.
            ASSERT_EQ(run.Original(), stored);
            EXPECT_EQ(stored->Owner(), nullptr);
        }
        if (c.action == Action::SaveDraft) {
            EXPECT_EQ(run.SaveDraft(prepare({ QStringLiteral("bob@example.org") }, QStringLiteral("Done"))),
                DraftOutcome::Stored);
            EXPECT_EQ(run.State(), ComposeState::Editing);
        } else {
            QString reply;
            EXPECT_EQ(run.Send(prepare({ QStringLiteral("bob@example.org") }), reply), SendOutcome::Done);
        }
        if (c.otherFolderSelected) {
            EXPECT_EQ(listed(kInbox), inboxBefore);
        }
        EXPECT_EQ(listed(kDrafts) - draftsBefore, c.draftsChange);
    }
}

// The fetch of the original: ended by Esc, which logs in again with the folder selected; let go with the run; and
// failing by itself, which is told once.
TEST_F(ComposeRunTest, FetchAbortedDroppedOrFailing)
{
    QByteArray big;
    for (int i = 0; i < 40000; ++i)
        big += "Line " + QByteArray::number(i) + " of a long message that takes a while to arrive.\r\n";
    ASSERT_TRUE(dovecot->seedMessage(kUser, QStringLiteral("INBOX.Report"),
        "From: Bob <bob@example.org>\r\nTo: ann@example.org\r\nSubject: Report\r\n\r\n" + big));
    testsupport::HoldingRelay relay(dovecot->port(), 64 * 1024);
    ASSERT_NE(relay.port(), 0);
    login(relay.port());
    ASSERT_TRUE(identity().DownloadHeaders(QStringLiteral("INBOX.Report"), {})) << qPrintable(identity().LastResult());
    ASSERT_EQ(identity().Messages().Count(), 1);
    TLxMessage* original = identity().Messages().Items(0);
    const auto heldBack = [&relay](const RunLog& Log, qint64 Before) {
        return testsupport::processEventsUntil(
            [&] { return relay.held() > Before && Log.received > 0; }, std::chrono::seconds(30));
    };

    {
        RunLog log(m_run);
        m_run.Load(original, cmReply);
        m_run.FetchOriginal();
        ASSERT_TRUE(heldBack(log, 0));
        EXPECT_EQ(m_run.BytesReceived(), log.received);
        EXPECT_LT(log.received, qint64(original->Size));
        m_run.AbortFetch();
        EXPECT_EQ(m_run.State(), ComposeState::Editing);
        EXPECT_EQ(m_run.Original(), nullptr);
        EXPECT_EQ(original->ReaderCount(), 0);
        EXPECT_EQ(log.fetches, 0);
        EXPECT_TRUE(identity().IsLoggedIn());
        EXPECT_EQ(identity().SelectedFolder(), QStringLiteral("INBOX.Report"));
        EXPECT_FALSE(original->Downloaded);
        EXPECT_TRUE(identity().StoreFlags(*original)) << qPrintable(identity().LastResult());
    }
    {
        // The run goes while its worker waits for the server: nothing is told and the original is let go.
        auto run = std::make_unique<ComposeRun>();
        run->SetMailClientUser(m_user.get());
        RunLog log(*run);
        run->Load(original, cmForward);
        run->FetchOriginal();
        ASSERT_TRUE(heldBack(log, relay.held()));
        EXPECT_EQ(original->ReaderCount(), 1);
        run.reset();
        EXPECT_EQ(original->ReaderCount(), 0);
        QCoreApplication::processEvents();
        EXPECT_EQ(log.fetches, 0);
        ASSERT_TRUE(identity().Login()) << qPrintable(identity().LastResult());
        ASSERT_TRUE(identity().SelectFolder(QStringLiteral("INBOX.Report")));
    }
    {
        ASSERT_TRUE(dovecot->kick(kUser)) << qPrintable(dovecot->errorString());
        RunLog log(m_run);
        m_run.Load(original, cmEditDraft);
        m_run.FetchOriginal();
        ASSERT_TRUE(testsupport::processEventsUntil([&log] { return log.fetches > 0; }, std::chrono::seconds(30)));
        EXPECT_FALSE(log.fetchedOk);
        EXPECT_FALSE(log.fetchResult.isEmpty());
        EXPECT_EQ(m_run.State(), ComposeState::Editing);
        QCoreApplication::processEvents();
        EXPECT_EQ(log.fetches, 1);
    }
}

} // namespace
