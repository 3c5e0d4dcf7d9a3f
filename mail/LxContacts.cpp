/*
 * Keeps the address book as a list of shared contacts whose State records what the next store has
 * to send. Loading fills the list with synced contacts; merging, replacing and SetState then
 * change states without contacting the server. Both sorts compare keys made of code page bytes and
 * reorder the list itself, so an index taken before a sort may afterwards mean another contact.
 * StoreChanges and Reload only call handlers, and a flag held during the store blocks the sorts.
 */
#include "mail/LxContacts.h"

#include "foundation/LxDebugUtils.h"
#include "mail/MailConfigValues.h"
#include "platform/ini/IniFile.h"
#include "text/Windows1252.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

qint32 ContactSortDirection = -1;

namespace {

// A contacts file that claims more contacts than any address book holds is not allowed to fill the memory.
constexpr qint64 kMaxContacts = 100000;

// Trim as the address book's texts were trimmed: blanks and control characters.
QString trimmedText(const QString& Text)
{
    // Everything up to U+0020 is cut, but a no-break space stays. In a text of blanks only, first
    // runs up to last and the result is empty.
    qsizetype first = 0;
    qsizetype last = Text.size();
    while (first < last && Text.at(first).unicode() <= u' ')
        ++first;
    while (last > first && Text.at(last - 1).unicode() <= u' ')
        --last;
    return Text.mid(first, last - first);
}

// See mail::compareContactTexts; a character the code page cannot hold is possible only in a file read as UTF-8.
using SortKey = std::vector<char32_t>;

SortKey sortKey(const QString& Text)
{
    SortKey key;
    key.reserve(size_t(Text.size()));
    // The whole text is tried first; only when some character does not fit is each one encoded
    // alone. U+0416 then becomes 0x100 + 0x416 = 0x516, above the highest byte, 0xFF.
    const text::Windows1252Text whole = text::encodeWindows1252(Text);
    if (whole.ok()) {
        for (const char byte : whole.bytes)
            key.push_back(char32_t(quint8(byte)));
        return key;
    }
    for (const QChar c : Text) {
        const text::Windows1252Text one = text::encodeWindows1252(QString(c));
        key.push_back(one.ok() ? char32_t(quint8(one.bytes.at(0))) : char32_t(0x100 + c.unicode()));
    }
    return key;
}

// Indexed by column number. Entry 0 is a null member pointer that must not be used; SortBy lets
// only 1 to 7 through.
const QString TLxContact::*const kColumns[8] = {
    nullptr,
    &TLxContact::FirstName,
    &TLxContact::LastName,
    &TLxContact::EMail,
    &TLxContact::WorkPhone,
    &TLxContact::HomePhone,
    &TLxContact::MobilePhone,
    &TLxContact::Company,
};

// Sorts List by the keys that Keys makes of each contact; the keys are made once, not per comparison.
template <class MakeKey, class Less> void sortContacts(QList<TLxContactRef>& List, MakeKey Keys, Less Before)
{
    using Key = decltype(Keys(*List.first()));
    // List.first() above stands inside decltype and is not evaluated, so an empty list does no
    // harm.
    std::vector<std::pair<Key, TLxContactRef>> keyed;
    keyed.reserve(size_t(List.size()));
    for (const TLxContactRef& contact : List)
        keyed.emplace_back(Keys(*contact), contact);
    // Stable, so contacts with equal keys keep their order: sorting by company and then by last
    // name leaves equal last names in company order.
    std::stable_sort(
        keyed.begin(), keyed.end(), [&](const auto& A, const auto& B) { return Before(A.first, B.first); });
    // Only the pointers change places; whoever holds a contact still holds the same object.
    for (qsizetype i = 0; i < List.size(); ++i)
        List[i] = std::move(keyed[size_t(i)].second);
}

} // namespace

namespace mail {

int compareContactTexts(const QString& A, const QString& B)
{
    const SortKey a = sortKey(A);
    const SortKey b = sortKey(B);
    // The first differing byte decides, so "Zoe" (0x5A) sorts before "adam" (0x61); a text that
    // begins another one sorts before it.
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace mail

// --- TLxContact

void TLxContact::Assign(const TLxContact& Source)
{
    FirstName = Source.FirstName;
    LastName = Source.LastName;
    EMail = Source.EMail;
    WorkPhone = Source.WorkPhone;
    HomePhone = Source.HomePhone;
    MobilePhone = Source.MobilePhone;
    Company = Source.Company;
}

bool TLxContact::SameAs(const TLxContact& Other) const
{
    return FirstName == Other.FirstName && LastName == Other.LastName && EMail == Other.EMail
        && WorkPhone == Other.WorkPhone && HomePhone == Other.HomePhone && MobilePhone == Other.MobilePhone
        && Company == Other.Company;
}

QString TLxContact::DisplayName() const
{
    // The trim also removes the joining blank when one of the names is empty.
    return trimmedText(FirstName + QLatin1Char(' ') + LastName);
}

QString TLxContact::Address() const
{
    return FirstName + QLatin1Char(' ') + LastName + QStringLiteral(" <") + EMail + QLatin1Char('>');
}

// --- TLxContacts

TLxContacts::TLxContacts()
{
    // SortBy reverses the direction before it sorts, so starting at -1 makes a column's first sort
    // descending.
    SortDirections.fill(-1);
}

void TLxContacts::AddOrMerge(const TLxContactRef& Contact)
{
    for (const TLxContactRef& existing : FList) {
        if (existing->State == csDeleted)
            continue;
        if (existing->SameAs(*Contact))
            return;
        // The first live contact that matches in list order ends the search. Addresses are
        // compared exactly, case counting.
        if (existing->EMail == Contact->EMail) {
            existing->Assign(*Contact);
            // A new contact stays new, because the server has no copy of it to update.
            if (existing->State == csSynced)
                existing->State = csChanged;
            return;
        }
    }
    FList.append(Contact);
}

void TLxContacts::SetState(int Index, TLxContactState State)
{
    if (Index >= 0 && Index < Count())
        FList.at(Index)->State = State;
}

TLxContacts* TLxContacts::Replace(const TLxContactRef& Old, const TLxContactRef& New)
{
    // Compares pointers, not texts: an equal contact held in another object is not found.
    const qsizetype index = FList.indexOf(Old);
    if (index < 0)
        return nullptr;
    const TLxContactState oldState = Old->State;
    New->Id = Old->Id;
    // A contact the server does not know yet must still be added, not updated.
    New->State = oldState == csNew ? csNew : csChanged;
    FList[index] = New;
    return this;
}

void TLxContacts::UpdateContact(int Index, const TLxContactRef& Contact)
{
    if (Index < 0 || Index >= Count()) {
        DebugTrace(QStringLiteral("UpdateContact: contact not found!"));
        return;
    }
    FList[Index] = Contact;
}

TLxContactRef TLxContacts::FindById(qint32 Id) const
{
    // Contacts without a server id share -1, so searching for -1 gives the first of them.
    for (const TLxContactRef& contact : FList)
        if (contact->Id == Id)
            return contact;
    DebugTrace(QStringLiteral("Contact with id = %1 not found!.").arg(Id));
    // Callers need no null test, but this contact is not in the book, and edits to it do not reach
    // the list.
    return std::make_shared<TLxContact>();
}

void TLxContacts::LoadFromIniFile(const QString& FileName)
{
    platform::ini::IniFile ini;
    ini.load(FileName);
    FList.clear();
    // A count of 250000 is cut to 100000; a missing one counts as 0, and a negative one runs no
    // loop.
    const qint64 count
        = std::min(mail::readNumber(ini, QStringLiteral("general"), QStringLiteral("count")).value_or(0), kMaxContacts);
    for (qint64 i = 0; i < count; ++i) {
        const QString section = QString::number(i);
        auto contact = std::make_shared<TLxContact>();
        const std::optional<qint64> id = mail::readNumber(ini, section, QStringLiteral("contactid"));
        // An id outside 32 bits becomes -1. Narrowing 5000000000 would give 705032704, which could
        // be another contact's id.
        contact->Id = id && *id >= std::numeric_limits<qint32>::min() && *id <= std::numeric_limits<qint32>::max()
            ? qint32(*id)
            : -1;
        contact->State = csSynced;
        const auto text = [&](const char* Key) { return ini.value(section, QString::fromLatin1(Key), QString()); };
        contact->FirstName = text("firstname");
        contact->LastName = text("lastname");
        contact->EMail = text("email");
        contact->WorkPhone = text("workphone");
        contact->HomePhone = text("homephone");
        contact->MobilePhone = text("mobilephone");
        contact->Company = text("company");
        FList.append(contact);
    }
}

void TLxContacts::SortBy(int Column)
{
    if (Column < 1 || Column > 7 || FStoring)
        return;
    SortColumn = quint8(Column);
    // Each column remembers its own direction: sorting by 3, then 2, then 3 again gives
    // descending, descending, ascending.
    SortDirections[size_t(Column)] = -SortDirections[size_t(Column)];
    ContactSortDirection = SortDirections[size_t(Column)];
    const QString TLxContact::*field = kColumns[Column];
    // Greater sorts first with direction +1 (descending), last with -1 (ascending).
    const qint32 direction = ContactSortDirection;
    // Descending swaps the operands instead of reversing the result, so equal keys keep their
    // order in both directions.
    sortContacts(
        FList, [field](const TLxContact& C) { return sortKey(C.*field); },
        [direction](const SortKey& A, const SortKey& B) { return direction > 0 ? B < A : A < B; });
}

void TLxContacts::SortDefault()
{
    if (FStoring)
        return;
    // Arrays compare element by element: the last name counts only when the first names are equal,
    // the e-mail only when both are.
    sortContacts(
        FList,
        [](const TLxContact& C) {
            return std::array<SortKey, 3> { sortKey(C.FirstName), sortKey(C.LastName), sortKey(C.EMail) };
        },
        [](const std::array<SortKey, 3>& A, const std::array<SortKey, 3>& B) { return A < B; });
}

void TLxContacts::Reload()
{
    if (OnReload)
        OnReload();
}

void TLxContacts::StoreChanges()
{
    // Clears the flag on every way out, also when a handler throws; left set, it would block all
    // later sorts.
    struct StoringMark
    {
        bool& flag;
        explicit StoringMark(bool& Flag)
            : flag(Flag)
        {
            flag = true;
        }
        ~StoringMark() { flag = false; }
    } mark(FStoring);
    // Calling an empty std::function throws, so each handler is tested first and an unset one is
    // skipped.
    if (OnBeforeStore)
        OnBeforeStore(*this);
    if (OnStore)
        OnStore();
    if (OnAfterStore)
        OnAfterStore(*this);
}
