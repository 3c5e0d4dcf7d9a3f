/*
 * Logs in to an FTP server step by step and wraps further commands, leaving the protocol to the
 * base class FtpClient. Connect runs Open, User, Pass and TypeSet through SendCommand, which
 * records the step's name so that PassMayBeRetried can judge a failure. SITE commands go through
 * SiteCommand and RawCommand, and session::classifyReply turns their codes into outcomes. Code and
 * text of a reply stay in the client object, so they must be read before the next command runs.
 * Short texts are transferred through a local buffer lent to the base class for one Put or Get.
 */
#include "session/LxFtpClient.h"

#include "foundation/CommaText.h"
#include "foundation/LxDebugUtils.h"
#include "foundation/LxStrUtils.h"
#include "platform/net/IoWaiter.h"
#include "session/ReplyWords.h"
#include "text/Windows1252.h"

#include <QBuffer>
#include <QRegularExpression>
#include <QScopeGuard>

using platform::ftp::FtpClient;

namespace {

constexpr int kLoginStepSeconds = 10;
// Counts whole login runs, the first included: one before the loop in Connect and at most six in
// it.
constexpr int kLoginRuns = 7;

const QString kPass = QStringLiteral("Pass");

// A reply to PASS that refuses the login for good: sending the password again would only count as
// another failed attempt against the account.
bool isLoginRefusal(int code)
{
    return code >= 530 && code <= 533;
}

// The lines of a text the way a string list takes them: CR LF, LF or CR end a line, and a break at the
// very end opens no further line.
QStringList textLines(const QString& text)
{
    // The pair must come first in the pattern, or CR LF would count as two breaks. "a\r\n" splits
    // into "a" and an empty line, which is dropped; an empty text gives no lines.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = text.split(lineBreak);
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

TLxFtpClient::TLxFtpClient(QObject* Owner)
    : FtpClient(Owner)
{
}

bool TLxFtpClient::Connect()
{
    if (Connected())
        Quit();
    ConnState = csLoggingIn;
    const int keptTimeout = Timeout();
    // The guard puts the caller's timeout back on every way out; the short one is meant for the
    // login steps alone.
    const auto restoreTimeout = qScopeGuard([&] { SetTimeout(keptTimeout); });
    SetTimeout(kLoginStepSeconds);
    bool connected = ConnectSteps();
    // A retry starts again from Open, since PassMayBeRetried holds only when the connection is
    // gone.
    for (int run = 1; !connected && run < kLoginRuns && PassMayBeRetried(); ++run) {
        DebugTrace(QStringLiteral("Pass failed or skipped -> retrying Connect"));
        connected = ConnectSteps();
    }
    ConnState = connected ? csLoggedIn : csNotConnected;
    return connected;
}

bool TLxFtpClient::ConnectSteps()
{
    // Cleared first, so that a failed login does not keep the answer of an earlier one.
    IsKompisLogin = false;
    if (!SendCommand(QStringLiteral("Open"), &FtpClient::Open) || !SendCommand(QStringLiteral("User"), &FtpClient::User)
        || !SendCommand(kPass, &FtpClient::Pass))
        return false;
    // This reads the reply to Pass and so must come before TypeSet replaces it. Case is ignored:
    // for user "anna" the word "ANNAkompis" matches.
    IsKompisLogin = GetWord(LastResponse(), 3).toUpper() == (UserName() + QStringLiteral("kompis")).toUpper();
    return SendCommand(QStringLiteral("TypeSet"), &FtpClient::TypeSet);
}

bool TLxFtpClient::PassMayBeRetried() const
{
    // Only a Pass that never got its answer: the connection closed before or while it ran.
    return LastStepName == kPass && !Connected() && !isLoginRefusal(StatusCode()) && !FLoginStopped;
}

bool TLxFtpClient::SendCommand(const QString& StepName, Step Call)
{
    DebugTrace(QStringLiteral("LxFtpClient.Connect: ") + StepName);
    // Recorded before the checks below, so a Pass that is skipped because the connection closed
    // after User still counts as the last step and can be retried.
    LastStepName = StepName;
    if (FLoginStopped) {
        DebugTrace(QStringLiteral("Login stopped - skipping ") + StepName);
        return false;
    }
    if (StepName == kPass && !Connected()) {
        DebugTrace(QStringLiteral("Not connected - skipping Pass command"));
        return false;
    }
    const bool succeeded = (this->*Call)();
    // The reply is appended after arg has run, so a "%1" in the server's text is not taken for a
    // placeholder.
    DebugTrace((succeeded ? QStringLiteral("LxFtpClient.SendCommand: %1 succeeded, LastResponse = ")
                          : QStringLiteral("LxFtpClient.SendCommand: %1 failed, LastResponse = "))
                   .arg(StepName)
        + LastResponse());
    // A step that succeeded but left the connection closed is useless to the next one. For Pass
    // this false can also lead to another run.
    if (succeeded && !Connected()) {
        DebugTrace(QStringLiteral("Not connected - command result is true: setting result to false"));
        return false;
    }
    return succeeded;
}

bool TLxFtpClient::Reconnect(const QString& Folder)
{
    DebugTrace(QStringLiteral("LxFtpClient.Reconnect"));
    if (!Connect())
        return false;
    DebugTrace(QStringLiteral("Checking if TypeSet command works just to be sure we really are connected"));
    if (!SendCommand(QStringLiteral("TypeSet"), &FtpClient::TypeSet))
        return false;
    // The qualified call goes straight to the base class and bypasses this class's
    // CollapseSlashes.
    FtpClient::SetHostDirName(Folder);
    if (Folder.isEmpty()) {
        // A bare CWD would be a syntax error; the home folder the login left us in will do.
        DebugTrace(QStringLiteral("FHostDirName is empty!"));
        return true;
    }
    return !FLoginStopped && Cwd();
}

void TLxFtpClient::StopLogin()
{
    // The flag is set before Abort, so that SendCommand and PassMayBeRetried already see it when
    // the interrupted step returns; otherwise Connect could start another run.
    FLoginStopped = true;
    Abort();
}

bool TLxFtpClient::ChangeDir(const QString& Path)
{
    // Nothing is sent for an empty or unchanged path, so true does not prove that the connection
    // still works.
    if (Path.isEmpty() || Path == HostDirName())
        return true;
    SetLocalFileName(QString());
    SetHostFileName(QString());
    SetHostDirName(Path);
    return Cwd();
}

void TLxFtpClient::KeepAlive()
{
    RawCommand(QStringLiteral("keepalive"));
}

session::CommandReply TLxFtpClient::RawCommand(const QString& Line)
{
    session::CommandReply reply;
    // A refused call sent nothing, and the stored code and text belong to another call, so the
    // reply keeps its defaults. A command that failed without being refused is still read, as its
    // code says why.
    if (!Quote(Line) && CallRefused())
        return reply;
    reply.Code = StatusCode();
    reply.Text = LastResponse();
    reply.Outcome = session::classifyReply(reply.Code);
    return reply;
}

int TLxFtpClient::SiteCommand(const QString& Name, const QString& Args, QString& Reply)
{
    // The session-closed event always comes on the main thread and after the call; swapping its handler
    // from another thread would race with that delivery, so only the main thread holds it back.
    const bool holdSessionClosed = platform::net::IoWaiter::onMainThread();
    // The handlers are parked in members, so a second SiteCommand must not start before the first
    // has put them back.
    SavedOnRequestDone = std::exchange(OnRequestDone, nullptr);
    if (holdSessionClosed)
        SavedOnSessionClosed = std::exchange(OnSessionClosed, nullptr);
    const auto restore = qScopeGuard([&] {
        OnRequestDone = std::exchange(SavedOnRequestDone, nullptr);
        if (holdSessionClosed)
            OnSessionClosed = std::exchange(SavedOnSessionClosed, nullptr);
    });
    // trimmed removes the blank that empty Args leave at the end: "getsp" is sent as "SITE getsp".
    const session::CommandReply answer
        = RawCommand(QStringLiteral("%1 %2 %3").arg(QStringLiteral("SITE"), Name, Args).trimmed());
    Reply = answer.Text;
    return answer.Code;
}

bool TLxFtpClient::GetDirSize(const QString& Path, qint64& Size)
{
    QString reply;
    if (session::classifyReply(SiteCommand(QStringLiteral("getdirsize"), Path, reply)) != session::ReplyOutcome::Ok) {
        // Size is overwritten on failure too, so the caller's earlier value does not survive.
        Size = -1;
        return false;
    }
    Size = session::replyNumber(reply, 2, -1);
    return true;
}

bool TLxFtpClient::GetFreeSpace(qint64& FreeSpace)
{
    QString reply;
    if (session::classifyReply(SiteCommand(QStringLiteral("getsp"), QString(), reply)) != session::ReplyOutcome::Ok) {
        FreeSpace = session::kFreeSpaceUnknown;
        return false;
    }
    FreeSpace = session::replyNumber(reply, 2, session::kFreeSpaceUnknown);
    return true;
}

bool TLxFtpClient::AnnounceStoreSize(const QString& Name, qint64 Size)
{
    QString reply;
    // For a.txt with 1500 bytes the line sent is "SITE SETSTORESIZE size=1500 fname=a.txt".
    const QString args = QStringLiteral("size=") + QString::number(Size) + QStringLiteral(" fname=") + Name;
    return session::classifyReply(SiteCommand(QStringLiteral("SETSTORESIZE"), args, reply))
        == session::ReplyOutcome::Ok;
}

bool TLxFtpClient::RemoteExists(const QString& Path)
{
    SetHostFileName(Path);
    const bool succeeded = Size();
    // A refused check sent nothing; the results are another call's.
    if (!succeeded && CallRefused())
        return false;
    return (succeeded && SizeResult() != -1) || session::classifyReply(StatusCode()) == session::ReplyOutcome::Missing;
}

// Reading also corrects: a connection lost since the login is noticed here, as ConnState is not
// updated at the moment of the loss.
quint8 TLxFtpClient::GetConnState()
{
    if (State() == platform::ftp::ftpNotConnected)
        ConnState = csNotConnected;
    return ConnState;
}

void TLxFtpClient::ChangeConnectionType(platform::ftp::FtpConnectionType Type)
{
    if (Type == ConnectionType())
        return;
    // The connection is closed before the type changes and is not opened again here; the caller
    // has to connect.
    if (Connected())
        Quit();
    SetConnectionType(Type);
}

void TLxFtpClient::SetHostDirName(const QString& Value)
{
    FtpClient::SetHostDirName(CollapseSlashes(Value));
}

void TLxFtpClient::SetHostFileName(const QString& Value)
{
    FtpClient::SetHostFileName(CollapseSlashes(Value));
}

void TLxFtpClient::SetLocalFileName(const QString& Value)
{
    // An equal value does not reach the base setter, so its effects are not repeated.
    if (Value != LocalFileName())
        FtpClient::SetLocalFileName(Value);
}

bool TLxFtpClient::PutStrings(const QString& RemoteName, const QStringList& List)
{
    QByteArray bytes;
    // An empty list stores an empty file. Otherwise every line ends in CR LF, the last included:
    // "a" and "b" make 6 bytes.
    if (!List.isEmpty()) {
        const text::Windows1252Text encoded
            = text::encodeWindows1252(List.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
        // Text that cannot be encoded is given up before Put, so the file on the server stays as
        // it was.
        if (!encoded.ok()) {
            DebugTrace(QStringLiteral("LxFtpClient.PutStrings: %1 not stored, Windows-1252 cannot hold \"%2\"")
                           .arg(RemoteName, encoded.unencodable));
            return false;
        }
        bytes = encoded.bytes;
    }
    QBuffer stream(&bytes);
    stream.open(QIODevice::ReadOnly);
    SetHostFileName(RemoteName);
    SetLocalStream(&stream);
    const bool stored = Put();
    // The buffer dies with this call, so the client must not keep a pointer to it.
    SetLocalStream(nullptr);
    return stored;
}

bool TLxFtpClient::PutString(const QString& RemoteName, const QString& Text)
{
    // An empty text becomes an empty list; a list holding one empty string would store a lone CR
    // LF.
    return PutStrings(RemoteName, Text.isEmpty() ? QStringList() : QStringList { Text });
}

bool TLxFtpClient::GetCommaText(const QString& RemoteName, QString& Text)
{
    QBuffer stream;
    stream.open(QIODevice::WriteOnly);
    SetHostFileName(RemoteName);
    SetLocalStream(&stream);
    const bool fetched = Get();
    SetLocalStream(nullptr);
    // Text is replaced even when Get failed, by whatever arrived until then, so callers must check
    // the result before using it.
    Text = foundation::listToCommaText(textLines(text::decodeUtf8OrWindows1252(stream.data())));
    return fetched;
}

// There is no default case: a state without a case of its own leaves Text as the caller passed it.
void TLxFtpClient::StateName(QString& Text) const
{
    switch (State()) {
    case platform::ftp::ftpNotConnected:
        Text = QStringLiteral("ftpNotConnected");
        break;
    case platform::ftp::ftpReady:
        Text = QStringLiteral("ftpReady");
        break;
    case platform::ftp::ftpInternalReady:
        Text = QStringLiteral("ftpInternalReady");
        break;
    case platform::ftp::ftpDnsLookup:
        Text = QStringLiteral("ftpDnsLookup");
        break;
    case platform::ftp::ftpConnected:
        Text = QStringLiteral("ftpConnected");
        break;
    case platform::ftp::ftpAbort:
        Text = QStringLiteral("ftpAbort");
        break;
    case platform::ftp::ftpInternalAbort:
        Text = QStringLiteral("ftpInternalAbort");
        break;
    case platform::ftp::ftpWaitingBanner:
        Text = QStringLiteral("ftpWaitingBanner");
        break;
    case platform::ftp::ftpWaitingResponse:
        Text = QStringLiteral("ftpWaitingResponse");
        break;
    case platform::ftp::ftpPasvReady:
        Text = QStringLiteral("ftpPasvReady");
        break;
    }
}
