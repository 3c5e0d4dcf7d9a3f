#pragma once

#include <QString>
#include <QStringList>

// The server paths that have web access, and their web addresses: the entry at an index of Names belongs
// to the entry at the same index of Urls. Whoever fills the lists appends to both in step. Main thread.
class TLxWebLinks
{
public:
    // The address of the first entry of Names equal to Path without regard to case; '' when there is none.
    QString GetUrl(const QString& Path) const;
    bool HasLink(const QString& Path) const;

    QStringList Names;
    QStringList Urls;
};
