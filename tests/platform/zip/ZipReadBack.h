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
    bool ok = false; // zipfile opened the archive and every CRC it was asked to check matched
    QString problem;
    QMap<QString, ReadEntry> entries; // by name as stored
};

// Inflating gigabytes in Python takes minutes on a loaded machine: a test that has unzip -t check every CRC
// may have zipfile check only the entries it returns.
enum class CrcCheck { EveryEntry, ReturnedEntries };
ReadBack readWithZipfile(const QString& archive, CrcCheck check = CrcCheck::EveryEntry);
// unzip -t: true when the tool found no error; the tool's output goes to *output.
bool testWithUnzip(const QString& archive, QString* output);

} // namespace ziptest
