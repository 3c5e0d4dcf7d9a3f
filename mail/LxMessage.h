#pragma once

#include "platform/mime/MimeMessage.h"

#include <QString>

#include <mutex>

class TLxMessageList;
class TLxMailClientUser;

// The IMAP system flags as the bits of TLxMessage::Flags.
enum TLxMessageFlag : quint8 {
    mfSeen = 1,
    mfAnswered = 2,
    mfFlagged = 4,
    mfDeleted = 8,
    mfDraft = 16,
    mfRecent = 32,
};

// One message as the mail client knows it: its IMAP identity, size and flags on top of the MIME message (header
// only until the whole message has been fetched into it).
//
// Ownership: while Owner is set, the message belongs to that list, which frees it when it is cleared or destroyed.
// A list that lets a message go sets Owner to null. A list that is cleared while reading windows still show one of
// its messages (ReaderCount > 0) leaves that message to them: the last reader to let go (SetReaderCount(0)) frees
// it. Whichever of the two happens last frees the message, exactly once, whatever threads they run on.
//
// A message is made on the header download's worker thread and used on the main thread after the download has
// handed its list over; apart from that hand-over of ownership, no two threads use it at once. The flag setters raise
// the owner list's OnChange on the calling thread, and never while the list is Updating.
class TLxMessage : public platform::mime::MimeMessage
{
public:
    // An empty message that no list holds (a new message, written by the user).
    TLxMessage();
    // A message of Owner from the server's texts: UID and size in decimal (raises EConvertError for text that is no
    // number in the range of IMAP's numbers), the flags from FlagText. The owner list is not told: adding the
    // message to it does that.
    TLxMessage(const QString& UIDText, TLxMessageList* Owner, const QString& FlagText, const QString& SizeText);
    // A message still held by a list leaves it first.
    virtual ~TLxMessage();
    TLxMessage(const TLxMessage&) = delete;
    TLxMessage& operator=(const TLxMessage&) = delete;

    // The message's IMAP UID; 0 for a message the server does not hold.
    quint32 UID = 0;
    // RFC822.SIZE in bytes.
    quint32 Size = 0;
    // The whole message has been fetched into it.
    bool Downloaded = false;

    quint8 Flags() const { return m_flags; }
    // The flags as IMAP flag names, blank-separated: the system flags that are set, then the server's other flags
    // (keywords such as "$Forwarded") as they came.
    const QString& FlagText() const { return m_flagText; }
    TLxMessageList* Owner() const { return m_owner; }
    int ReaderCount() const;

    // Flags := Value, and the system flag names of FlagText follow it; keywords in FlagText stay.
    void SetFlags(quint8 Value);
    // FlagText := Text, and Flags := the system flags named in it (as whole words, case ignored).
    void SetFlagText(const QString& Text);
    // The number of reading windows showing the message. At 0, a message that no list holds any more is freed: the
    // caller must not touch it afterwards.
    void SetReaderCount(int Count);

    // The body's content type is multipart/mixed (the list shows an attachment mark).
    bool IsMultipartMixed() const;
    // The nearest message before / after this one in its owner list that is not marked \Deleted; null when there
    // is none or the message has no owner.
    TLxMessage* PreviousMessage() const;
    TLxMessage* NextMessage() const;

    // The header date in local time with the short date and time formats, or the time alone when it is today;
    // empty when the message has no date that can be read.
    QString ListDateText() const;
    // With RfcForm, the date as RFC 822 writes it ("Tue, 5 Mar 2024 14:03:07 +0100"), else the long date format
    // and, in brackets, the long time format; empty without a date that can be read.
    QString LongDateText(bool RfcForm) const;
    QString SizeText() const;
    // The To entries joined by "; "; WithCc adds " (" + the Cc entries + ")" when there are any.
    QString ToText(bool WithCc) const;
    QString CcText() const;

    // Open the message in a reading window, or in a compose window by Mode (0 new, 1 edit a draft, 2 reply, 3 reply
    // to all, 4 forward). They make windows, so they belong to the mail windows' library (orvan_mail_ui, in
    // MessageOpeners.cpp); main thread only.
    void OpenForReading(TLxMailClientUser* User);
    void OpenForWriting(quint8 Mode, TLxMailClientUser* User, const QString& ToText);

private:
    friend class TLxMessageList;

    void notifyOwner();
    // Guards Owner and ReaderCount together: a list clearing on the download's worker and the last reader letting
    // go on the main thread must agree on which of them frees the message.
    static std::mutex& ownershipMutex();

    quint8 m_flags = 0;
    QString m_flagText;
    TLxMessageList* m_owner = nullptr;
    int m_readerCount = 0;
};
