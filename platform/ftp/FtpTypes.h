#pragma once

#include <QFlags>

namespace platform::ftp {

// The component states, by value; callers trace them by name and compare with ftpReady.
enum FtpState {
    ftpNotConnected = 0,
    ftpReady = 1,
    ftpInternalReady = 2,
    ftpDnsLookup = 3,
    ftpConnected = 4,
    ftpAbort = 5,
    ftpInternalAbort = 6,
    ftpWaitingBanner = 7,
    ftpWaitingResponse = 8,
    ftpPasvReady = 9,
};

// ftpProxy connects to ProxyServer:ProxyPort and logs in as "user@host".
enum FtpConnectionType {
    ftpDirect,
    ftpProxy,
};

// Kept for the callers that set it; Linux has no share modes.
enum FtpShareMode {
    ftpShareCompat,
    ftpShareDenyWrite,
    ftpShareDenyNone,
};

// Kept for the callers that set it; replies and listings ended by LF alone are always accepted.
enum FtpOption {
    ftpAcceptLF = 0x1,
};
Q_DECLARE_FLAGS(FtpOptions, FtpOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(FtpOptions)

} // namespace platform::ftp
