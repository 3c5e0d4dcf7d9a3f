#include "mail/ContactImport.h"

#include "foundation/Format.h"
#include "foundation/Translate.h"

#include <utility>

namespace mail {

namespace {

// The program's own source: the contact program it was written for does not exist here.
class UnreachableSource : public ContactSource
{
public:
    bool Connect() override { return false; }
    int Count() override { return 0; }
    std::optional<SourceContact> Item(int) override { return std::nullopt; }
};

ContactSourceFactory& installedFactory()
{
    static ContactSourceFactory factory;
    return factory;
}

} // namespace

ContactSource::~ContactSource() = default;

std::unique_ptr<ContactSource> makeContactSource()
{
    if (installedFactory())
        return installedFactory()();
    return std::make_unique<UnreachableSource>();
}

ContactSourceFactory setContactSourceFactory(ContactSourceFactory Factory)
{
    return std::exchange(installedFactory(), std::move(Factory));
}

ImportRow importRow(const SourceContact& Contact, const TLxContacts& Book)
{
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
    return row;
}

bool findContacts(ContactSource& Source, const TLxContacts& Book, const ImportProgress& Progress,
    const std::function<void()>& Pump, std::vector<ImportRow>& Rows)
{
    const int count = Source.Count();
    for (int number = 1; number <= count; ++number) {
        const std::optional<SourceContact> contact = Source.Item(number);
        if (!contact)
            continue;
        if (Progress) {
            bool cancel = false;
            Progress(Format(_("Processing Outlook contact %d of %d, press ESC to cancel"), { number, count }), cancel);
            if (cancel) {
                Progress(QString(), cancel);
                return true;
            }
        }
        Pump();
        Rows.push_back(importRow(*contact, Book));
        Pump();
    }
    return false;
}

int compareImportRows(const ImportRow& A, const ImportRow& B, int Column, int Direction)
{
    const int order = compareContactTexts(A.Values.at(size_t(Column)), B.Values.at(size_t(Column)));
    return (order < 0 ? -1 : (order > 0 ? 1 : 0)) * Direction;
}

void storeChecked(const std::vector<ImportRow>& Rows, TLxContacts& Book)
{
    for (const ImportRow& row : Rows) {
        if (!row.Checked)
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
