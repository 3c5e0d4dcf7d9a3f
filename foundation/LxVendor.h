#pragma once

#include <QString>

// The vendor record: the product and file names that let one build be branded differently. The program's
// ProgramObjects makes the one record (VendorInfo) first thing in main() and frees it last; in between it is
// only read, from any thread.
class TLxVendor
{
public:
    // The defaults, the product's own names.
    TLxVendor();

    // Reads ExeFolder() + "data/vendor.ini" over the fields. A missing file or key keeps the default, and so does
    // an AppName or SkinName that cannot serve as a folder name (empty, "." or "..", or holding "/", "\" or NUL),
    // since both name folders. True when the file was read or is missing; False when it exists but cannot be read
    // (the fields then keep their defaults). Nothing is shown.
    bool Load();

    QString AppName; // product name: registry key, data folder, "%s" of many captions and messages
    QString VendorName;
    QString SkinName; // folder of the skin below "skins"
    QString CryptoClientFn; // the crypto client process the proxy library runs
    QString ClientFn;
    QString BackupFn;
    QString BackupAgentFn; // also the program of every scheduled backup task
    QString UrlSignUp;
};

// The program's vendor record. Exists from the start of the program's ProgramObjects to its end; asking for it
// outside that time ends the program with a message.
const TLxVendor& VendorInfo();
