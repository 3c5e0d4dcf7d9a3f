#pragma once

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

} // namespace platform::ftp
