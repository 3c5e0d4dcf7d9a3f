#pragma once

#include "mail/ContactFile.h"
#include "mail/LxContacts.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The contact import's side without windows: where contacts come from, the rows the import dialog shows and checks,
// their order, and what a confirmed import puts into the book.
namespace mail {

// The contacts an import offers, walked by number. Main thread.
class ContactSource
{
public:
    virtual ~ContactSource();
    // Items, numbered from 1; Item gives nothing for an item that is no contact.
    virtual int Count() = 0;
    virtual std::optional<SourceContact> Item(int Number) = 0;
    // What could not be read, one line each, for the user.
    virtual QStringList Problems() = 0;
};

// The contacts of the vCard and CSV files Files, read at once, in the files' order; the installed factory's source
// instead, when there is one.
std::unique_ptr<ContactSource> makeContactSource(const QStringList& Files);
using ContactSourceFactory = std::function<std::unique_ptr<ContactSource>(const QStringList& Files)>;
// Installs Factory (empty: the files' own source) and returns the one it replaces; for tests.
ContactSourceFactory setContactSourceFactory(ContactSourceFactory Factory);

// One row of the import dialog: first name, last name, company, e-mail, work, home and mobile phone.
struct ImportRow
{
    std::array<QString, 7> Values;
    bool Checked = true;
    // Why the row cannot be imported, for the user; empty when it can.
    QString Refusal {};
};

// The row of Contact: its first non-empty address; unchecked when a live contact of Book has Contact's first address,
// letter case aside. A contact without an address, or with a text that the server's contact fields cannot carry,
// is refused: the book keeps contacts by their address (two without one would merge into one), and a text the
// store cannot send would fail there.
ImportRow importRow(const SourceContact& Contact, const TLxContacts& Book);

// Whether the walk went on or the user stopped it; Progress may set Cancel.
using ImportProgress = std::function<void(const QString& Text, bool& Cancel)>;

// Walks Source's items in order into Rows: Progress before each item ("Processing contact %d of %d, press ESC to
// cancel"), then Pump (the caller's events), then the row. True when Progress cancelled the walk; it is then
// told an empty text.
bool findContacts(ContactSource& Source, const TLxContacts& Book, const ImportProgress& Progress,
    const std::function<void()>& Pump, std::vector<ImportRow>& Rows);

// Compares two rows by Column as the dialog sorts: texts by their bytes, times Direction.
int compareImportRows(const ImportRow& A, const ImportRow& B, int Column, int Direction);

// Every checked row that is not refused as a new contact, added to or merged into Book, in row order.
void storeChecked(const std::vector<ImportRow>& Rows, TLxContacts& Book);

} // namespace mail
