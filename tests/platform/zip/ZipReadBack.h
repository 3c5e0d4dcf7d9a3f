#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

// Reads archives back with tools other than ours: Python's zipfile, Info-ZIP's unzip and libarchive's bsdtar.
namespace ziptest {

struct ReadEntry
{
    bool utf8Flag = false;
    qint64 size = 0;
    int method = 0; // 0 stored, 8 deflated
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

// Every entry of an archive, by its stored name ("home/ann/a.txt", folders with their "/"), with the bytes of each
// file: what a restore gives.
using Tree = QMap<QString, QByteArray>;
enum class Extractor { Zipfile, Bsdtar };
// Unpacks the archive with the tool into a new folder below scratch and reads back what it made; empty with
// *problem set when the tool failed.
Tree extractWith(Extractor tool, const QString& archive, const QString& scratch, QString* problem);
// The files and folders below folder as extractWith gives them, named from prefix (a stored name, "home/ann").
// Links to files are read as their files and links to folders are followed, as the writer does.
Tree readTree(const QString& folder, const QString& prefix);

} // namespace ziptest
