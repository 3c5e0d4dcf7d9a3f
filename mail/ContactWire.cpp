/*
 * Joins a contact's texts into one line of key and value pairs without escaping them, which is why
 * unsendableContactText looks for whatever would break that line.
 */
#include "mail/ContactWire.h"

#include "foundation/Translate.h"
#include "mail/LxContacts.h"
#include "text/Windows1252.h"

namespace mail {

namespace {

const QString kSeparator = QStringLiteral("\\&");

} // namespace

QString contactFields(const TLxContact& Contact)
{
    const std::pair<const char*, const QString*> fields[] = {
        { "email=", &Contact.EMail },
        { "fname=", &Contact.FirstName },
        { "lname=", &Contact.LastName },
        { "company=", &Contact.Company },
        { "wphone=", &Contact.WorkPhone },
        { "hphone=", &Contact.HomePhone },
        { "mphone=", &Contact.MobilePhone },
    };
    QString result;
    for (const auto& [key, value] : fields)
        result += QLatin1String(key) + *value + kSeparator;
    return result;
}

QString unsendableContactText(const QString& Text)
{
    if (Text.contains(kSeparator))
        return kSeparator;
    if (Text.contains(QLatin1Char('\r')) || Text.contains(QLatin1Char('\n')) || Text.contains(QChar(0)))
        return _("line break");
    return text::encodeWindows1252(Text).unencodable;
}

} // namespace mail
