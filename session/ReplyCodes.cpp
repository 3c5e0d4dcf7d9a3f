#include "session/ReplyCodes.h"

namespace session {

ReplyOutcome classifyReply(int Code)
{
    // Nothing came back: the command was not sent, the call was refused, or the connection went first.
    if (Code < 100)
        return ReplyOutcome::NoReply;
    // The server has started on it; the final reply follows.
    if (Code < 200)
        return ReplyOutcome::Preliminary;
    // The ordinary success of every SITE and raw command of the service.
    if (Code == 200)
        return ReplyOutcome::Ok;
    // A data transfer ended with every byte moved; nothing less counts as a transferred file.
    if (Code == 226)
        return ReplyOutcome::TransferComplete;
    // Done otherwise (a folder made, a file deleted), or a SITE command's own answer such as 201 "taken".
    if (Code < 300)
        return ReplyOutcome::Taken;
    // The server waits for the next command of a pair (RNFR before RNTO).
    if (Code < 400)
        return ReplyOutcome::Intermediate;
    // Refused for now: the service uses 450 and 451 for a missing right.
    if (Code < 500)
        return ReplyOutcome::Refused;
    // No such file or folder.
    if (Code == 550)
        return ReplyOutcome::Missing;
    // Refused for good: unknown command, bad arguments, no login.
    return ReplyOutcome::Failed;
}

bool replyTaken(int Code)
{
    switch (classifyReply(Code)) {
    case ReplyOutcome::Preliminary:
    case ReplyOutcome::Ok:
    case ReplyOutcome::TransferComplete:
    case ReplyOutcome::Taken:
        return true;
    default:
        return false;
    }
}

} // namespace session
