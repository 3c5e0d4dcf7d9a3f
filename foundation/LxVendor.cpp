/*
 * Fills the record with default names and lays the values of an ini file over them. Load reads the
 * file once and then goes key by key: plain texts through readInto, and the two names that become
 * folders through readFolderNameInto, which checks them first. As the constructor has set the
 * fields by then, a key can be passed over without leaving a gap.
 */
#include "foundation/LxVendor.h"

#include "foundation/LxDebugUtils.h"
#include "foundation/LxSharedUtils.h"
#include "platform/ini/IniFile.h"

namespace {

using platform::ini::IniFile;

bool isFolderName(const QString& name)
{
    // The skin name is put between "skins/" and "/" in a path, where ".." or a slash would lead to
    // another folder.
    return !name.isEmpty() && name != QStringLiteral(".") && name != QStringLiteral("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(u'\0'));
}

void readInto(const IniFile& file, const char* section, const char* key, QString& field)
{
    // The field's present value goes in as the fallback, so a missing key leaves the field as it
    // was.
    field = file.value(QLatin1String(section), QLatin1String(key), field);
}

void readFolderNameInto(const IniFile& file, const char* section, const char* key, QString& field)
{
    // Read without a fallback, to tell a missing key, passed over in silence, from a refused
    // value, which is traced.
    const auto value = file.value(QLatin1String(section), QLatin1String(key));
    if (!value)
        return;
    if (isFolderName(*value))
        field = *value;
    else
        DebugTrace(QStringLiteral("TLxVendor.Load: %1 \"%2\" is no folder name, keeping \"%3\"")
                       .arg(QLatin1String(key), *value, field));
}

} // namespace

TLxVendor::TLxVendor()
    : AppName(QStringLiteral("Orvan"))
    , VendorName(QStringLiteral("Kemtor"))
    , SkinName(QStringLiteral("Orvan"))
    , CryptoClientFn(QStringLiteral("orvan_net"))
    , ClientFn(QStringLiteral("Orvan"))
    , BackupFn(QStringLiteral("OrvanBackup"))
    , BackupAgentFn(QStringLiteral("OrvanBackupAgent"))
    , UrlSignUp(QStringLiteral("https://www.orvan.example/signup"))
{
}

bool TLxVendor::Load()
{
    IniFile file;
    if (file.load(ExeFolder() + QStringLiteral("data/vendor.ini")) == IniFile::LoadResult::Failed)
        return false;
    readInto(file, "Vendor", "VendorName", VendorName);
    readFolderNameInto(file, "Vendor", "AppName", AppName);
    readFolderNameInto(file, "Vendor", "SkinName", SkinName);
    readInto(file, "FileNames", "CryptoClientFn", CryptoClientFn);
    readInto(file, "FileNames", "ClientFn", ClientFn);
    readInto(file, "FileNames", "BackupFn", BackupFn);
    readInto(file, "FileNames", "BackupAgentFn", BackupAgentFn);
    readInto(file, "Urls", "UrlSignUp", UrlSignUp);
    return true;
}
