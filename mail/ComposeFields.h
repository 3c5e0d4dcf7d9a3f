#pragma once

#include "platform/mime/MimePart.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class TLxMessage;

namespace platform::mime {
class MimeMessage;
}

// The compose window's rules that need no window: recipient checks, the fields of a reply or forward, the quote
// block, and the outgoing message built from the fields. The compose frame calls them; tests call them by table.

// The compose modes that OpenForWriting gives.
enum TLxComposeMode : quint8 {
    cmNew = 0,
    cmEditDraft = 1,
    cmReply = 2,
    cmReplyAll = 3,
    cmForward = 4,
};

namespace mail {

// A recipient line that does not hold exactly one address: two addresses on the line, or a blank after the address.
// A line without "@" is not bad (it is still being typed); "Name <a@b>" and a bare address pass.
bool IsBadRecipientLine(const QString& Line);
// No line of Lines is bad.
bool RecipientLinesValid(const QStringList& Lines);
// A key typed into a recipient memo that starts a new line instead of standing in the text: "," and ";".
bool IsRecipientSeparator(QChar Typed);
// A subject that may be sent: anything but the empty text (blanks pass).
bool SubjectGiven(const QString& Subject);

// One attachment of a compose window: a forwarded part of the original (Part not null, shown under Caption), or a
// local file (Part null, FilePath its full path, Caption its file name).
struct ComposeAttachment
{
    QString Caption;
    QString FilePath;
    platform::mime::MimePart Part;
};

// What the original's parts give a compose window: its plain-text and HTML parts collected, and, when forwarding,
// its attached messages and named binary parts as attachments.
struct OriginalContent
{
    QString PlainText;
    QString HtmlText;
    QList<ComposeAttachment> Attachments;
    // Numbers the forwarded messages that have neither file name nor description.
    int AttachedMessageCount = 0;
};

// Walks every part of Original (not into an attached message) for a compose window in Mode. A forward and a draft
// opened again take the original's attachments: attached messages, binary parts with a name and text parts that
// are attachments with a name.
OriginalContent CollectOriginalParts(const platform::mime::MimeMessage& Original, quint8 Mode);
// The body a compose window starts with: the plain text, else the HTML as plain text, else empty.
QString OriginalBodyText(const OriginalContent& Content);

// The recipients and subject a compose window starts with, and the message ids that place it in its thread.
struct ComposeFields
{
    QStringList To;
    QStringList Cc;
    QString Subject;
    // "<id>" of the message answered; empty when there is none.
    QString InReplyTo;
    // "<id> <id> ...": the thread up to the message answered, oldest first; empty when nothing is known of it.
    QString References;
};

// The fields for Mode from Original: a draft's own fields (In-Reply-To and References included); "Re: " and the
// reply address (Reply-To, else From) for a reply; for a reply to all the reply address first, then the other To
// addresses, the Cc addresses in Cc, the user's own address (OwnAddress, compared with SameMailAddress) left out
// everywhere; "Fwd: " for a forward. A reply is In-Reply-To the original's Message-ID, and its References are the
// original's References (or, without them, the original's In-Reply-To when that names one message) followed by the
// original's Message-ID. Empty for a new message.
ComposeFields ComposeFieldsFor(const TLxMessage& Original, quint8 Mode, const QString& OwnAddress);
// The block put in front of the body of a reply or forward, CR LF line ends: the original's From, RFC date, To and
// Cc (each only when there are any) and subject under "------ Original Message ------".
QString QuoteBlockText(const TLxMessage& Original);

// The To and Cc lines as the one comma text SendMailMessage takes: lines trimmed, empty ones dropped, an address
// holding a blank, comma or quote in double quotes, so that it is split back into the same addresses.
QString RecipientsCommaText(const QStringList& To, const QStringList& Cc);

// What the compose window's fields hold when the message is built.
struct OutgoingFields
{
    QString From;
    QStringList To;
    QStringList Cc;
    QString Subject;
    QString Body;
    QList<ComposeAttachment> Attachments;
    // As ComposeFields has them; left out of the message when empty.
    QString InReplyTo;
    QString References;
};

// A new Message-ID (without angle brackets) for a message from the sender From: 128 random bits in hexadecimal,
// "@" and the domain of the sender's address (in its ASCII form); the service's mail domain when the address has
// no domain that can stand there.
QString NewMessageId(const QString& From);

// Builds Outgoing from Fields, for sending and for a draft alike, with a new Message-ID (NewMessageId) and, when
// Fields have them, In-Reply-To and References: one text part for a message without attachments,
// else multipart/mixed with the text first and each attachment after it, OnAttachment(n, m) told before attachment
// n of m (from 1). A local file is read now; a part of the original goes as it stands (an attached message as a
// message under its caption). Recipients receives RecipientsCommaText. Fails with Error naming the cause (an
// attachment file that cannot be read is named) and leaves Outgoing and Recipients as they were.
bool PrepareOutgoingMessage(TLxMessage& Outgoing, const OutgoingFields& Fields, QString& Recipients, QString& Error,
    const std::function<void(int Number, int Count)>& OnAttachment = {});

// The percent a compose window's gauge shows for Done bytes of Total: rounded up, never past 100 (a send writes its
// commands besides the message), 0 without a Total.
int TransferPercent(qint64 Done, qint64 Total);

} // namespace mail
