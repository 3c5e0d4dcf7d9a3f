#pragma once

#include <QString>
#include <QtGlobal>

namespace platform::ftp {
class FtpClient;
}

// The account's free and total space, asked with "SITE getsp" on a job's logged-in FTP client, for the
// quota check of a backup run. Runs on the caller's thread; the client is not owned and nothing else uses it
// meanwhile.
class TLxQuotaHandler
{
public:
    // The free space the service reports for an account without a limit.
    static constexpr qint64 NotMeasuredKb = -1000;
    // Available and Total of an account without a limit: every archive fits.
    static constexpr qint64 Unlimited = 0x3FFFFFFFFFFFFFFF;

    explicit TLxQuotaHandler(platform::ftp::FtpClient* AClient);

    // Asks the server. False when the command could not be sent or answered; a reply other than 200 or one
    // without two numbers is answered but leaves the space unmeasured (Unlimited), as for an account without a
    // limit, so that a server that cannot tell never stops a backup. When RemoteFileName names a file on the
    // server, its size counts as available too: the upload replaces it.
    bool Query(const QString& RemoteFileName);
    // "<user>: <used> of <total> used (<available> available)", with "(Not Measured)" for each size when the
    // space is not measured.
    QString GetUsageText() const;

    platform::ftp::FtpClient* Client;
    bool Measured = false;
    qint64 Available = Unlimited; // bytes
    qint64 Total = Unlimited; // bytes
    qint64 Used = 0; // bytes
};
