/*
 * Sends the blog's FTP commands over the session's main connection and marks that connection as
 * taken while an operation lasts. A caller opens a Span, whose Enter and Leave count the nesting
 * in FDepth, and then calls the wrappers, which pass through Run for the lock and for a record of
 * how a failure arose. GetBytes and PutBytes set the client's operands around such a call.
 * LastFailureWasMissing combines that record with the client's current status, so it has to be
 * asked before the next command.
 */
#include "blog/BlogSession.h"

#include "foundation/LxDebugUtils.h"
#include "platform/net/EventPump.h"
#include "session/LxFtpClient.h"
#include "session/Session.h"
#include "text/Windows1252.h"

#include <QBuffer>

#include <exception>

namespace blog {

BlogSession::BlogSession(session::Session& Core, QString Domain, std::shared_ptr<platform::Clock> Clock)
    : FCore(Core)
    , FDomain(std::move(Domain))
    , FClock(std::move(Clock))
{
}

TLxFtpClient& BlogSession::ftp() const
{
    return FCore.ftp();
}

QString BlogSession::BlogUrl() const
{
    return QStringLiteral("http://") + ftp().UserName() + QLatin1Char('.') + FDomain + QStringLiteral("/blog/");
}

BlogSession::Span::Span(BlogSession& Blog)
    : FBlog(Blog)
{
    FBlog.Enter();
}

BlogSession::Span::~Span()
{
    FBlog.Leave();
}

void BlogSession::Enter()
{
    // The depth is raised before the wait below, so a span opened by an event served meanwhile
    // counts as nested and returns here.
    if (FDepth++ > 0)
        return;
    // A keep-alive job may have claimed the connection just before (it holds the flag for a command or two, and
    // tells this thread when it lets go): the span waits for it, serving events, so that the blog's commands do not
    // find the lock taken. The flag is only cleared at the end by the span that set it, never over another claim.
    platform::net::processEventsUntil([this] { return !FCore.FIsTransferring; }, QDeadlineTimer(kForeignClaimWaitMs));
    // The old value tells who owns the flag. If it is still set after the wait timed out,
    // FOwnsTransferring becomes false and Leave does not touch the flag.
    FOwnsTransferring = !FCore.FIsTransferring.exchange(true);
    FSavedActionsLocked = std::exchange(FCore.files.ActionsLocked, true);
    if (!OnBusyChanged)
        return;
    // When the hook throws, the Span constructor fails and its destructor never runs, so the depth
    // and both flags have to be put back here.
    try {
        OnBusyChanged();
    } catch (...) {
        Leave();
        throw;
    }
}

void BlogSession::Leave() noexcept
{
    if (--FDepth > 0)
        return;
    if (FOwnsTransferring)
        FCore.FIsTransferring = false;
    FCore.files.ActionsLocked = FSavedActionsLocked;
    if (!OnBusyChanged)
        return;
    // Leave is noexcept and runs from a destructor, so an exception that got out would end the
    // program. The flags are already restored and Busy() is false when the hook runs.
    try {
        OnBusyChanged();
    } catch (const std::exception& error) {
        DebugTrace(QStringLiteral("BlogSession.Leave: the busy hook failed: ") + QString::fromLocal8Bit(error.what()));
    } catch (...) {
        DebugTrace(QStringLiteral("BlogSession.Leave: the busy hook failed"));
    }
}

bool BlogSession::Run(bool (TLxFtpClient::*Call)())
{
    // Cleared before the lock is tried, so a command that was not sent is never taken for one the
    // server answered.
    FLastFailureAnswered = false;
    const auto lock = FCore.LockCommand();
    if (!lock.owns_lock()) {
        DebugTrace(QStringLiteral("BlogSession: the main connection is busy, command not sent"));
        return false;
    }
    TLxFtpClient& client = ftp();
    const bool done = (client.*Call)();
    // A failure for which CallRefused is true does not count as an answer, which keeps
    // LastFailureWasMissing false for it.
    FLastFailureAnswered = !done && !client.CallRefused();
    return done;
}

bool BlogSession::Cwd()
{
    return Run(&TLxFtpClient::Cwd);
}
bool BlogSession::Dir()
{
    return Run(&TLxFtpClient::Dir);
}
bool BlogSession::Get()
{
    return Run(&TLxFtpClient::Get);
}
bool BlogSession::Put()
{
    return Run(&TLxFtpClient::Put);
}
bool BlogSession::Size()
{
    return Run(&TLxFtpClient::Size);
}
bool BlogSession::Mkd()
{
    return Run(&TLxFtpClient::Mkd);
}
bool BlogSession::Rmd()
{
    return Run(&TLxFtpClient::Rmd);
}
bool BlogSession::Dele()
{
    return Run(&TLxFtpClient::Dele);
}
bool BlogSession::Ren()
{
    return Run(&TLxFtpClient::Ren);
}

bool BlogSession::Quote()
{
    return Run(static_cast<bool (TLxFtpClient::*)()>(&TLxFtpClient::Quote));
}

bool BlogSession::GetBytes(const QString& Name, QByteArray& Bytes)
{
    TLxFtpClient& client = ftp();
    QBuffer stream;
    stream.open(QIODevice::WriteOnly);
    client.SetHostFileName(Name);
    client.SetLocalStream(&stream);
    const bool fetched = Get();
    // The buffer lives only in this method, so the client has to let go of it before the return.
    client.SetLocalStream(nullptr);
    Bytes = stream.data();
    return fetched;
}

bool BlogSession::PutBytes(const QString& Name, const QByteArray& Bytes)
{
    TLxFtpClient& client = ftp();
    // QBuffer needs an array that it could modify; the copy shares its data with Bytes, as nothing
    // writes to it.
    QByteArray data = Bytes;
    QBuffer stream(&data);
    stream.open(QIODevice::ReadOnly);
    client.SetHostFileName(Name);
    client.SetLocalStream(&stream);
    const bool stored = Put();
    client.SetLocalStream(nullptr);
    return stored;
}

bool BlogSession::LastFailureWasMissing() const
{
    // The first test keeps a 550 left in the client from counting after a command that succeeded
    // or was not sent.
    return FLastFailureAnswered && ftp().StatusCode() == 550 && ftp().Connected();
}

QString wireName(const QByteArray& Name)
{
    return text::decodeWindows1252(Name);
}

QByteArray nameBytes(const QString& WireName)
{
    return text::encodeWindows1252(WireName).bytes;
}

} // namespace blog
