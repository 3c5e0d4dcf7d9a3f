// The address book's contacts file as the server wrote it: any bytes load without a crash into a book that holds
// exactly what the file says, all synced, and a load leaves nothing of the book it replaced.
#include "fuzz/FuzzCheck.h"
#include "mail/LxContacts.h"
#include "platform/ini/IniFile.h"

#include <QFile>
#include <QTemporaryDir>

using platform::ini::IniFile;

namespace {

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("contacts.ini"));
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    FUZZ_CHECK(writeBytes(path, bytes));

    TLxContacts book;
    book.Append(std::make_shared<TLxContact>());
    book.LoadFromIniFile(path);

    const IniFile ini = IniFile::fromBytes(bytes);
    bool countOk = false;
    const qint64 count = ini.value(QStringLiteral("general"), QStringLiteral("count"))
                             .value_or(QString())
                             .trimmed()
                             .toLongLong(&countOk);
    if (!countOk || count <= 0)
        FUZZ_CHECK(book.Count() == 0);
    else
        FUZZ_CHECK(book.Count() <= count);
    // Far below any cap the book may keep against a file that claims too many contacts.
    if (countOk && count > 0 && count <= 1000)
        FUZZ_CHECK(book.Count() == count);

    static const char* const keys[]
        = { "firstname", "lastname", "email", "workphone", "homephone", "mobilephone", "company" };
    for (int i = 0; i < book.Count(); ++i) {
        const TLxContact& contact = *book.Items(i);
        const QString section = QString::number(i);
        FUZZ_CHECK(contact.State == csSynced);
        const QString idText = ini.value(section, QStringLiteral("contactid")).value_or(QString()).trimmed();
        bool idOk = false;
        const qint32 id = idText.toInt(&idOk);
        if (idOk && QString::number(id) == idText)
            FUZZ_CHECK(contact.Id == id);
        else if (!idOk)
            FUZZ_CHECK(contact.Id == -1);
        const QString texts[] = { contact.FirstName, contact.LastName, contact.EMail, contact.WorkPhone,
            contact.HomePhone, contact.MobilePhone, contact.Company };
        for (size_t k = 0; k < std::size(keys); ++k)
            FUZZ_CHECK(texts[k] == ini.value(section, QString::fromLatin1(keys[k]), QString()));
    }
    return 0;
}
