#pragma once

#include "foundation/DateTime.h"

#include <QHash>
#include <QString>

// The version record of a program file: the version numbers, texts and file date that a window shows. Our own
// programs carry the record (generated from the project's version, company and copyright and each program's
// description and file name at build time); any other file has none, and then the numbers are -1, the texts ''
// and the date 0. Main thread.
class TSMVersionInfo
{
public:
    const QString& FileName() const { return m_fileName; }
    // Reads the record of the file Value, replacing the one read before; nothing when Value is the
    // current name. Raises EOSError when the file announces a record that it cannot deliver.
    void SetFileName(const QString& Value);

    int MajorVersion() const { return VersionPart(0); }
    int MinorVersion() const { return VersionPart(1); }
    int Release() const { return VersionPart(2); }
    int Build() const { return VersionPart(3); }
    // The file's modification time, read with the record.
    TDateTime DateTime() const { return m_dateTime; }

    QString CompanyName() const { return VersionString(QStringLiteral("CompanyName")); }
    QString FileDescription() const { return VersionString(QStringLiteral("FileDescription")); }
    QString FileVersion() const { return VersionString(QStringLiteral("FileVersion")); }
    QString InternalName() const { return VersionString(QStringLiteral("InternalName")); }
    QString LegalCopyright() const { return VersionString(QStringLiteral("LegalCopyright")); }
    QString OriginalFilename() const { return VersionString(QStringLiteral("OriginalFilename")); }
    QString ProductName() const { return VersionString(QStringLiteral("ProductName")); }
    QString ProductVersion() const { return VersionString(QStringLiteral("ProductVersion")); }
    QString Comments() const { return VersionString(QStringLiteral("Comments")); }
    QString LegalTrademarks() const { return VersionString(QStringLiteral("LegalTrademarks")); }

private:
    int VersionPart(int index) const;
    QString VersionString(const QString& name) const;

    QString m_fileName;
    QHash<QString, QString> m_values; // by path in the record; empty without version data
    TDateTime m_dateTime = 0;
};
