#pragma once

#include "mail/ContactImport.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace mailtest {

// A contact source of the given items; an item without a value is no contact. Installs itself as the source that
// imports read while it lives (through a factory that hands out a view of it), and keeps the files it was made for.
class FakeContactSource : public mail::ContactSource
{
public:
    explicit FakeContactSource(std::vector<std::optional<mail::SourceContact>> Items, QStringList Problems = {})
        : items(std::move(Items))
        , problems(std::move(Problems))
        , previous(mail::setContactSourceFactory([this](const QStringList& Files) {
            files = Files;
            return std::make_unique<View>(*this);
        }))
    {
    }
    ~FakeContactSource() override { mail::setContactSourceFactory(previous); }

    int Count() override { return int(items.size()); }
    std::optional<mail::SourceContact> Item(int Number) override { return items.at(size_t(Number - 1)); }
    QStringList Problems() override { return problems; }

    std::vector<std::optional<mail::SourceContact>> items;
    QStringList problems;
    QStringList files;

private:
    class View : public mail::ContactSource
    {
    public:
        explicit View(FakeContactSource& Source)
            : source(Source)
        {
        }
        int Count() override { return source.Count(); }
        std::optional<mail::SourceContact> Item(int Number) override { return source.Item(Number); }
        QStringList Problems() override { return source.Problems(); }

    private:
        FakeContactSource& source;
    };

    mail::ContactSourceFactory previous;
};

inline mail::SourceContact sourceContact(
    const char* First, const char* Last, const char* EMail1, const char* EMail2 = "")
{
    mail::SourceContact contact;
    contact.FirstName = QString::fromUtf8(First);
    contact.LastName = QString::fromUtf8(Last);
    contact.EMail = { QString::fromUtf8(EMail1), QString::fromUtf8(EMail2), QString() };
    contact.Company = QStringLiteral("Co ") + contact.FirstName;
    contact.BusinessPhone = QStringLiteral("1");
    contact.HomePhone = QStringLiteral("2");
    contact.MobilePhone = QStringLiteral("3");
    return contact;
}

} // namespace mailtest
