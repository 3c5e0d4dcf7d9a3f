#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

namespace mail {

// The untagged FETCH answers in the bytes an IMAP server sent for one FETCH of flags, UID, size and header.
//
// Reads what RFC 3501 allows: the items of an answer in any order, one message's items spread over several
// answers, other untagged lines (EXISTS, RECENT, flag changes of other messages) and items it does not ask for,
// literals anywhere. Takes any bytes without failing: what it cannot read it leaves out, and it stops at the first
// answer whose form is broken (broken() then tells). Pure; any thread.
class FetchResponse
{
public:
    // One item of a message: whether it came, whether its value had the form the item asks for, and the value (the
    // flags without their brackets, a number's digits, the header's bytes).
    struct Item
    {
        bool present = false;
        bool valid = false;
        QByteArray value;
    };
    struct Message
    {
        Item flags;
        Item uid;
        Item size;
        Item header;
    };

    explicit FetchResponse(const QByteArray& answer);

    // The items that came for a sequence number; null when no FETCH answer named it.
    const Message* message(quint32 sequence) const;
    bool broken() const { return m_broken; }

private:
    QHash<quint32, Message> m_messages;
    bool m_broken = false;
};

} // namespace mail
