#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

// Reads archives back with tools other than ours: Python's zipfile and Info-ZIP's unzip.
namespace ziptest {

struct ReadEntry
{
    bool utf8Flag = false;
    qint64 size = 0;
    QByteArray content; // only for files up to 4 KiB
};

struct ReadBack
{
    bool ok = false; // zipfile opened the archive and every CRC matched
    QString problem;
    QMap<QString, ReadEntry> entries; // by name as stored
};

ReadBack readWithZipfile(const QString& archive);
// unzip -t: true when the tool found no error; the tool's output goes to *output.
bool testWithUnzip(const QString& archive, QString* output);

} // namespace ziptest
