// The mail settings file as the server hands it back: any bytes load without a crash into settings the mail windows
// can use (no width below its least, nothing to confirm, the address always the account's, at most the account
// cap), and what a save writes comes back through the next load and save byte for byte.
#include "fuzz/FuzzCheck.h"
#include "mail/LxIMAPIdentity.h"
#include "mail/LxMailClientUser.h"
#include "mail/MailConfigWriter.h"
#include "platform/ini/IniFile.h"
#include "session/LxFtpClient.h"

#include <QString>

#include <algorithm>

using platform::ini::IniFile;

namespace {

QByteArray saved(const TLxMailClientUser& user)
{
    mail::MailConfigWriter writer;
    user.SaveToIni(writer);
    return writer.toBytes();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TLxFtpClient ftp;
    ftp.SetUserName(QStringLiteral("fuzz"));
    // One user for every input, as one program run refreshes its user at each login: a load must leave nothing of
    // the file before.
    static TLxMailClientUser user(&ftp, false, IniFile());

    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const IniFile ini = IniFile::fromBytes(bytes);
    user.LoadFromIni(ini);

    FUZZ_CHECK(user.Identity().EMailAddress == QStringLiteral("fuzz@orvan.example"));
    FUZZ_CHECK(!user.ConfirmDelete);
    FUZZ_CHECK(user.HeadersPanelWidth >= 100 && user.LeftPanelWidth >= 100);
    FUZZ_CHECK(std::all_of(user.ColWidths.begin(), user.ColWidths.end(), [](int width) { return width >= 25; }));
    const int accounts = user.OffsiteIdentities().Count();
    FUZZ_CHECK(accounts >= 0 && accounts <= TLxOffsiteMailIdentityList::MaxAccounts);
    bool countOk = false;
    const int count = ini.value(QStringLiteral("OFFSITE_IDS"), QStringLiteral("Count"))
                          .value_or(QString())
                          .trimmed()
                          .toInt(&countOk);
    if (countOk && count >= 0 && count <= TLxOffsiteMailIdentityList::MaxAccounts)
        FUZZ_CHECK(accounts == count);

    const QByteArray first = saved(user);
    const IniFile written = IniFile::fromBytes(first);
    FUZZ_CHECK(written.sections().size() == 4 + accounts);
    user.LoadFromIni(written);
    FUZZ_CHECK(saved(user) == first);
    return 0;
}
