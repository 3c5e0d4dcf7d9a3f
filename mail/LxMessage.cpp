/*
 * Keeps a message's flags in two matching forms, bits and IMAP flag text, takes part in deciding
 * who frees the message, and derives neighbours and display texts. SetFlags and SetFlagText each
 * bring both forms in line before they notify the owner list. SetReaderCount shares one mutex with
 * the list's Remove and Clear, so that the side that finds both owner and readers gone is the one
 * that deletes. The date texts start from the header date and are converted to local time on every
 * call.
 */
#include "mail/LxMessage.h"

#include "foundation/DateTime.h"
#include "foundation/Exception.h"
#include "foundation/FormatSettings.h"
#include "foundation/LxDateUtils.h"
#include "foundation/LxStrUtils.h"
#include "mail/LxMessageList.h"

#include <QDateTime>
#include <QStringList>

#include <array>
#include <limits>

namespace {

struct SystemFlag
{
    quint8 bit;
    QString name;
};

// In the order in which flag texts name them.
const std::array<SystemFlag, 6>& systemFlags()
{
    static const std::array<SystemFlag, 6> flags { {
        { mfSeen, QStringLiteral("\\Seen") },
        { mfAnswered, QStringLiteral("\\Answered") },
        { mfFlagged, QStringLiteral("\\Flagged") },
        { mfDeleted, QStringLiteral("\\Deleted") },
        { mfDraft, QStringLiteral("\\Draft") },
        { mfRecent, QStringLiteral("\\Recent") },
    } };
    return flags;
}

// The bit of a system flag's name (IMAP flag names ignore case); 0 for a keyword or any other flag.
quint8 systemFlagBit(const QString& word)
{
    // The 0 for an unknown word has two uses: it adds nothing when flags are collected, and it
    // tells SetFlags that the word is a keyword to keep.
    for (const SystemFlag& flag : systemFlags()) {
        if (word.compare(flag.name, Qt::CaseInsensitive) == 0)
            return flag.bit;
    }
    return 0;
}

// "\Seen $Forwarded \Draft" gives 1 | 0 | 16 = 17. Doubled blanks and repeated names change
// nothing.
quint8 flagsNamedIn(const QString& text)
{
    quint8 flags = 0;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        flags |= systemFlagBit(word);
    return flags;
}

quint32 imapNumber(const QString& text)
{
    bool ok = false;
    // Parsed in 64 bits so that the range can be checked before narrowing: 4294967295 passes,
    // 4294967296 raises the error instead of wrapping to 0. Empty text fails as well.
    const qulonglong value = text.toULongLong(&ok);
    if (!ok || value > std::numeric_limits<quint32>::max())
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return quint32(value);
}

} // namespace

// One mutex serves all messages and lives outside them, so it outlasts a message that is deleted
// right after the lock is released.
std::mutex& TLxMessage::ownershipMutex()
{
    static std::mutex mutex;
    return mutex;
}

TLxMessage::TLxMessage() = default;

// If either number raises, no message comes into being and the destructor does not run, so the
// list is left untouched.
TLxMessage::TLxMessage(const QString& UIDText, TLxMessageList* Owner, const QString& FlagText, const QString& SizeText)
    : UID(imapNumber(UIDText))
    , Size(imapNumber(SizeText))
    , m_owner(Owner)
{
    // Not SetFlagText: the owner does not hold the message yet, and may be filling on another thread.
    m_flagText = FlagText;
    m_flags = flagsNamedIn(FlagText);
}

TLxMessage::~TLxMessage()
{
    // Keeps the list from holding a dangling pointer; OnChange is not raised for it. Remove and
    // Clear set the owner to null beforehand, so a message they let go skips this step.
    if (m_owner)
        m_owner->m_items.removeOne(this);
}

int TLxMessage::ReaderCount() const
{
    const std::lock_guard lock(ownershipMutex());
    return m_readerCount;
}

// With the text "\Seen $Forwarded", a Value of 5 (mfSeen and mfFlagged) gives "\Seen \Flagged
// $Forwarded". A bit outside the table is kept in the flags but has no word in the text.
void TLxMessage::SetFlags(quint8 Value)
{
    m_flags = Value;
    QStringList words;
    for (const SystemFlag& flag : systemFlags()) {
        if (Value & flag.bit)
            words << flag.name;
    }
    // The server's keywords stay: storing the flags replaces all of them on the server.
    for (const QString& word : m_flagText.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (systemFlagBit(word) == 0)
            words << word;
    }
    m_flagText = words.join(QLatin1Char(' '));
    notifyOwner();
}

void TLxMessage::SetFlagText(const QString& Text)
{
    m_flagText = Text;
    m_flags = flagsNamedIn(Text);
    notifyOwner();
}

void TLxMessage::SetReaderCount(int Count)
{
    // Decided under the lock and carried out after it. While a list still owns the message, a
    // count of 0 is merely stored, and the list's Clear frees the message later.
    bool release = false;
    {
        const std::lock_guard lock(ownershipMutex());
        m_readerCount = Count;
        release = Count <= 0 && !m_owner;
    }
    if (release)
        delete this;
}

void TLxMessage::notifyOwner()
{
    if (m_owner && m_owner->OnChange && !m_owner->Updating)
        m_owner->OnChange(nullptr);
}

bool TLxMessage::IsMultipartMixed() const
{
    // MIME type names ignore case, hence the upper-casing; a search instead of a comparison allows
    // for parameters around the type.
    return contentType().toUpper().contains(QStringLiteral("MULTIPART/MIXED"));
}

TLxMessage* TLxMessage::PreviousMessage() const
{
    if (!m_owner)
        return nullptr;
    // A message its owner does not hold yet has index -1, so the loop would start at -2 and ends
    // at once with null.
    for (int i = m_owner->IndexOf(this) - 1; i >= 0; --i) {
        if (!(m_owner->Items(i)->Flags() & mfDeleted))
            return m_owner->Items(i);
    }
    return nullptr;
}

TLxMessage* TLxMessage::NextMessage() const
{
    if (!m_owner)
        return nullptr;
    const int index = m_owner->IndexOf(this);
    // Needed here, unlike in PreviousMessage: -1 + 1 would start the search at the list's first
    // message.
    if (index < 0)
        return nullptr;
    for (int i = index + 1; i < m_owner->Count(); ++i) {
        if (!(m_owner->Items(i)->Flags() & mfDeleted))
            return m_owner->Items(i);
    }
    return nullptr;
}

QString TLxMessage::ListDateText() const
{
    const QDateTime sent = date();
    if (!sent.isValid())
        return QString();
    const QDateTime local = sent.toLocalTime();
    const TDateTime value = QDateTimeToDateTime(local);
    const FormatSettings settings = FormatSettings::current();
    const QString time = FormatDateTime(settings.ShortTimeFormat, value, settings);
    // Compares calendar days in local time, not age: a message sent at 23:50 shows its date again
    // from midnight on.
    if (local.date() == QDate::currentDate())
        return time;
    return FormatDateTime(settings.ShortDateFormat, value, settings) + QLatin1Char(' ') + time;
}

QString TLxMessage::LongDateText(bool RfcForm) const
{
    const QDateTime sent = date();
    if (!sent.isValid())
        return QString();
    const QDateTime local = sent.toLocalTime();
    const TDateTime value = QDateTimeToDateTime(local);
    if (RfcForm) {
        // English names whatever the user's language: the text goes into mail.
        const FormatSettings english = FormatSettings::invariant();
        // Minutes east of UTC. The sign is written apart so that hours and minutes come from the
        // absolute value: -12600 seconds give -210, then "-", "03" and "30", so "-0330".
        const int offset = local.offsetFromUtc() / 60;
        const QString zone = QStringLiteral("%1%2%3")
                                 .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                                 .arg(qAbs(offset) / 60, 2, 10, QLatin1Char('0'))
                                 .arg(qAbs(offset) % 60, 2, 10, QLatin1Char('0'));
        // Qt counts Monday as 1 and Sunday as 7, while the names start with Sunday at 0, so % 7
        // moves only Sunday. Months count from 1, hence the - 1.
        return QStringLiteral("%1, %2 %3 %4 %5")
            .arg(english.ShortDayNames.at(local.date().dayOfWeek() % 7))
            .arg(local.date().day())
            .arg(english.ShortMonthNames.at(local.date().month() - 1))
            .arg(FormatDateTime(QStringLiteral("yyyy hh\":\"nn\":\"ss"), value, english))
            .arg(zone);
    }
    const FormatSettings settings = FormatSettings::current();
    return FormatDateTime(settings.LongDateFormat, value, settings) + QStringLiteral(" (")
        + FormatDateTime(settings.LongTimeFormat, value, settings) + QLatin1Char(')');
}

QString TLxMessage::SizeText() const
{
    return FormatByteSize(Size);
}

QString TLxMessage::ToText(bool WithCc) const
{
    QString text = to().join(QStringLiteral("; "));
    const QString cc = CcText();
    // To entries "a" and "b" with the Cc entry "c" give "a; b (c)".
    if (WithCc && !cc.isEmpty())
        text += QStringLiteral(" (") + cc + QLatin1Char(')');
    return text;
}

QString TLxMessage::CcText() const
{
    return cc().join(QStringLiteral("; "));
}
