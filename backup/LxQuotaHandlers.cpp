/*
 * Asks the server for the account's space and turns the reply into byte counts. Query fills the
 * public fields, and GetUsageText formats them, so Query has to run first for the text to show
 * sizes. An account that could not be measured keeps the Unlimited values.
 */
#include "backup/LxQuotaHandlers.h"

#include "foundation/Format.h"
#include "foundation/LxStrUtils.h"
#include "foundation/Translate.h"
#include "platform/ftp/FtpClient.h"

#include <optional>

namespace {

struct Space
{
    qint64 freeKb;
    qint64 totalKb;
};

// The two numbers after "200 ": free and total space in KiB.
std::optional<Space> parseReply(const QString& reply)
{
    const QString prefix = QStringLiteral("200 ");
    // The prefix may stand anywhere in the reply; "200 500 2000" gives 500 KiB free of 2000 KiB.
    const qsizetype start = reply.indexOf(prefix);
    if (start < 0)
        return std::nullopt;
    const QStringList words = reply.mid(start + prefix.size()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.size() < 2)
        return std::nullopt;
    bool freeOk = false;
    bool totalOk = false;
    const qint64 freeKb = words.at(0).toLongLong(&freeOk);
    const qint64 totalKb = words.at(1).toLongLong(&totalOk);
    // Sizes in KiB that would overflow in bytes are no answer either.
    constexpr qint64 limit = TLxQuotaHandler::Unlimited / 1024;
    // The limit holds in both directions, so neither the multiplication by 1024 nor the
    // subtraction in Query can overflow.
    if (!freeOk || !totalOk || freeKb > limit || totalKb > limit || freeKb < -limit || totalKb < -limit)
        return std::nullopt;
    return Space { freeKb, totalKb };
}

} // namespace

TLxQuotaHandler::TLxQuotaHandler(platform::ftp::FtpClient* AClient)
    : Client(AClient)
{
}

bool TLxQuotaHandler::Query(const QString& RemoteFileName)
{
    // Reset before asking, so that a failed query leaves no sizes of an earlier one.
    Measured = false;
    Available = Unlimited;
    Total = Unlimited;
    Used = 0;
    if (!Client->Quote(QStringLiteral("SITE getsp")))
        return false;
    if (Client->StatusCode() == 200) {
        if (const std::optional<Space> space = parseReply(Client->LastResponse());
            space && space->freeKb != NotMeasuredKb) {
            Measured = true;
            Available = space->freeKb * 1024;
            Total = space->totalKb * 1024;
            // Set before the file to be replaced is credited to Available, so it stays at what the
            // server counts.
            Used = Total - Available;
        }
    }
    if (!RemoteFileName.isEmpty()) {
        // The client belongs to the job, so its file name is put back after the size has been
        // asked.
        const QString hostFileName = Client->HostFileName();
        Client->SetHostFileName(RemoteFileName);
        // Compared by subtraction because the sum itself could overflow. Without a limit Available
        // already equals Unlimited, and it stays there.
        if (Client->Size() && Client->SizeResult() > 0 && Available <= Unlimited - Client->SizeResult())
            Available += Client->SizeResult();
        Client->SetHostFileName(hostFileName);
    }
    return true;
}

QString TLxQuotaHandler::GetUsageText() const
{
    QString used = _("(Not Measured)");
    QString total = used;
    QString available = used;
    if (Measured) {
        // Leaves out the file to be replaced: with 1000 KiB in total, 400 free and a 100 KiB file
        // on the server, this shows 500 KiB while Used holds 600.
        used = FormatByteSize(Total - Available);
        total = FormatByteSize(Total);
        available = FormatByteSize(Available);
    }
    return Format(_("%s: %s of %s used (%s available)"), { Client->UserName(), used, total, available });
}
