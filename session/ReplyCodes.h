#pragma once

#include <QString>
#include <QtGlobal>

namespace session {

// The free space or quota in KB that the service does not know, or that has no limit ("getsp" without a number).
constexpr qint64 kFreeSpaceUnknown = -1000;

// What a reply code of the service means to the client. The SITE commands give some codes a meaning of their own
// (201, 202 and 205, 450 and 451); their callers look at the code itself within the outcome.
enum class ReplyOutcome : quint8 {
    NoReply,
    Preliminary,
    Ok,
    TransferComplete,
    Taken,
    Intermediate,
    Refused,
    Missing,
    Failed,
};

ReplyOutcome classifyReply(int Code);

// The command was taken: a preliminary or positive reply.
bool replyTaken(int Code);

// One command and its answer.
struct CommandReply
{
    ReplyOutcome Outcome = ReplyOutcome::NoReply;
    // 0 when no reply came: nothing was sent, or the call was refused because another ran on the client.
    int Code = 0;
    // The reply's last line; empty without a reply.
    QString Text;

    bool IsOk() const { return Outcome == ReplyOutcome::Ok; }
};

} // namespace session
