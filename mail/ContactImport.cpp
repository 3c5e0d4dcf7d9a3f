/*
 * Takes contacts from a source, turns them into rows for the dialog and puts the chosen rows into
 * the address book. makeContactSource gives the source, findContacts walks it by number and has
 * importRow build each row, and storeChecked writes to the book. The positions in
 * ImportRow::Values tie these steps together: importRow fills them and storeChecked reads them
 * back by index, so a change of order has to be made in both.
 */
#include "mail/ContactImport.h"

#include "foundation/Format.h"
#include "foundation/Translate.h"
#include "mail/ContactWire.h"

#include <iterator>
#include <utility>

namespace mail {

namespace {

// The contacts of the chosen files, all read before the walk: reading is quick, and the window shows the problems
// of every file.
class FileSource : public ContactSource
{
public:
    explicit FileSource(const QStringList& Files)
    {
        for (const QString& file : Files) {
            ContactFileContents contents = readContactFile(file);
            std::move(contents.Contacts.begin(), contents.Contacts.end(), std::back_inserter(contacts));
            problems += contents.Problems;
        }
    }

    int Count() override { return int(contacts.size()); }
    // Numbers start at 1; at() throws std::out_of_range for 0 or a number past the end.
    std::optional<SourceContact> Item(int Number) override { return contacts.at(size_t(Number - 1)); }
    QStringList Problems() override { return problems; }

private:
    std::vector<SourceContact> contacts;
    QStringList problems;
};

// Handed out by reference, so that setContactSourceFactory can swap the function in place. It
// starts empty, which tests as false and leaves makeContactSource to read the files.
ContactSourceFactory& installedFactory()
{
    static ContactSourceFactory factory;
    return factory;
}

} // namespace

ContactSource::~ContactSource() = default;

std::unique_ptr<ContactSource> makeContactSource(const QStringList& Files)
{
    if (installedFactory())
        return installedFactory()(Files);
    return std::make_unique<FileSource>(Files);
}

ContactSourceFactory setContactSourceFactory(ContactSourceFactory Factory)
{
    return std::exchange(installedFactory(), std::move(Factory));
}

ImportRow importRow(const SourceContact& Contact, const TLxContacts& Book)
{
    // Falls back to the second address, then the third, when the first slot is empty.
    QString address = Contact.EMail[0];
    if (address.isEmpty())
        address = Contact.EMail[1].isEmpty() ? Contact.EMail[2] : Contact.EMail[1];
    ImportRow row { { Contact.FirstName, Contact.LastName, Contact.Company, address, Contact.BusinessPhone,
                        Contact.HomePhone, Contact.MobilePhone },
        true };
    // Only the first address counts: a contact known by its second one is still offered.
    const QString known = Contact.EMail[0].toUpper();
    for (const TLxContactRef& contact : Book.List())
        if (contact->State != csDeleted && contact->EMail.toUpper() == known)
            row.Checked = false;
    // Joined by blanks, which neither make nor hide a field separator.
    const QString unsendable
        = unsendableContactText(QStringList(row.Values.begin(), row.Values.end()).join(QLatin1Char(' ')));
    if (address.trimmed().isEmpty())
        row.Refusal = _("This contact has no email address.");
    else if (!unsendable.isEmpty())
        row.Refusal = Format(_("A contact can not contain the following text: %s"), { unsendable });
    // Comes after the search of the book, so a refusal unchecks the row whatever that search
    // found.
    if (!row.Refusal.isEmpty())
        row.Checked = false;
    return row;
}

bool findContacts(ContactSource& Source, const TLxContacts& Book, const ImportProgress& Progress,
    const std::function<void()>& Pump, std::vector<ImportRow>& Rows)
{
    const int count = Source.Count();
    for (int number = 1; number <= count; ++number) {
        // An item without a contact is passed over before Progress and Pump but still counts in
        // the numbers shown: with item 2 of 3 empty, the user sees 1 of 3 and then 3 of 3.
        const std::optional<SourceContact> contact = Source.Item(number);
        if (!contact)
            continue;
        if (Progress) {
            bool cancel = false;
            Progress(Format(_("Processing contact %d of %d, press ESC to cancel"), { number, count }), cancel);
            // Rows found before the cancel stay in Rows; the caller decides what becomes of them.
            if (cancel) {
                Progress(QString(), cancel);
                return true;
            }
        }
        // Called without a test, so Pump must hold a function, while Progress may be empty.
        Pump();
        Rows.push_back(importRow(*contact, Book));
        Pump();
    }
    return false;
}

int compareImportRows(const ImportRow& A, const ImportRow& B, int Column, int Direction)
{
    const int order = compareContactTexts(A.Values.at(size_t(Column)), B.Values.at(size_t(Column)));
    // Reduced to -1, 0 or 1 first, so the size of the difference does not reach the result: an
    // order of 5 with Direction -1 gives -1.
    return (order < 0 ? -1 : (order > 0 ? 1 : 0)) * Direction;
}

void storeChecked(const std::vector<ImportRow>& Rows, TLxContacts& Book)
{
    for (const ImportRow& row : Rows) {
        // The refusal is tested as well, since Checked is an open field that can be set again
        // after importRow cleared it.
        if (!row.Checked || !row.Refusal.isEmpty())
            continue;
        auto contact = std::make_shared<TLxContact>();
        contact->FirstName = row.Values[0];
        contact->LastName = row.Values[1];
        contact->Company = row.Values[2];
        contact->EMail = row.Values[3];
        contact->WorkPhone = row.Values[4];
        contact->HomePhone = row.Values[5];
        contact->MobilePhone = row.Values[6];
        Book.AddOrMerge(contact);
    }
}

} // namespace mail
