#pragma once

#include "foundation/DateTime.h"
#include "foundation/LxWebLinks.h"

#include <QString>

// The state of the current login, owned by the main window and read by the rest of the client through
// it. Data only: texts start empty, numbers 0 and flags false until the main window sets them. Main
// thread.
class TLxSessionInfo
{
public:
    // The values of SessionState.
    enum : quint8 { ssNotConnected = 0, ssLoggingIn = 1, ssLoggedIn = 2 };

    QString HomeDir; // the account's home folder on the server
    quint8 SessionState = ssNotConnected;
    QString ServerAddress; // the configured server host
    int PlayerVolume = 0; // 0 to 100
    bool LoggingOut = false; // a log-out asked for by the user is running: a closed connection is no loss
    int StreamPort = 0; // local proxy port for audio streams; 0 when the proxy gave none
    qint64 QuotaKB = 0; // the account's total quota in KB; -1000 when unknown
    TDateTime ServerTimeDelta = 0; // added to a server time to give local time
    QString RemoteDir; // the server folder on show
    bool LargeIcons = false;
    bool CopyDenied = false; // the folder on show is stream-only
    bool CanWrite = false; // the folder on show may be written
    TLxWebLinks WebLinks;
};
