#pragma once

namespace platform::ftp {

// How one step of the protocol ended; the reply code, when there is one, travels separately.
enum class Outcome {
    Ok, // the step completed (a reply arrived, the bytes moved)
    Failed, // the step failed, but the control connection is still in step with the server
    TimedOut, // nothing moved for the time-out: the control connection can no longer be trusted
    Closed, // the peer closed a connection or a socket failed
    Stopped, // Abort, or a failing event handler, asked the running call to stop
    Aborted, // the data transfer was aborted on request
    LocalError, // refused before anything was sent (bad command text, local file)
    ProtocolError, // the server sent something that is no FTP reply
};

} // namespace platform::ftp
