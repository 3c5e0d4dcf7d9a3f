/*
 * Reads archives back with outside programs, so that tests can compare what was packed with what
 * others find in it. readWithZipfile runs a Python script and turns its JSON into entries,
 * testWithUnzip goes by the exit status of unzip, and extractWith unpacks into a folder that
 * readTree turns into a map from relative path to content. Each program gets up to five minutes,
 * and failures come back in the result or through the text pointer.
 */
#include "ZipReadBack.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace ziptest {

namespace {

// Takes the archive as its first argument and the kind of check as its second. testzip() gives the
// first entry with a bad CRC, or None, which becomes null in the JSON. Content is returned only up
// to 4096 bytes, in base64 because JSON cannot carry raw bytes; 0x800 is the flag for a UTF-8
// name.
const char* const kReader = R"(
import base64, json, sys, zipfile
entries = []
with zipfile.ZipFile(sys.argv[1]) as archive:
    bad = archive.testzip() if sys.argv[2] == "every" else None
    for info in archive.infolist():
        content = archive.read(info) if info.file_size <= 4096 else b""
        entries.append([info.filename, bool(info.flag_bits & 0x800), info.file_size,
                        base64.b64encode(content).decode(), info.compress_type])
print(json.dumps({"bad": bad, "entries": entries}))
)";

} // namespace

ReadBack readWithZipfile(const QString& archive, CrcCheck check)
{
    ReadBack result;
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
        { QStringLiteral("-c"), QString::fromUtf8(kReader), archive,
            check == CrcCheck::EveryEntry ? QStringLiteral("every") : QStringLiteral("returned") });
    if (!python.waitForFinished(300000) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0) {
        result.problem = QString::fromUtf8(python.readAllStandardError());
        return result;
    }
    const QJsonObject root = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
    // Only an explicit null passes. If the output was not valid JSON the value is undefined, which
    // is not null, so that ends here as well.
    if (!root.value(QStringLiteral("bad")).isNull()) {
        result.problem = QStringLiteral("bad CRC in ") + root.value(QStringLiteral("bad")).toString();
        return result;
    }
    for (const QJsonValue& value : root.value(QStringLiteral("entries")).toArray()) {
        const QJsonArray row = value.toArray();
        ReadEntry entry;
        entry.utf8Flag = row.at(1).toBool();
        // Through double because toInt() gives 0 for a number beyond 32 bits, and the sizes here
        // can pass 4 GiB. A double is exact up to 2^53.
        entry.size = qint64(row.at(2).toDouble());
        entry.content = QByteArray::fromBase64(row.at(3).toString().toLatin1());
        entry.method = row.at(4).toInt();
        const QString name = row.at(0).toString();
        // An archive can hold the same name twice, and inserting it again would silently replace
        // the first entry.
        if (result.entries.contains(name)) {
            result.problem = QStringLiteral("name stored twice: ") + name;
            return result;
        }
        result.entries.insert(name, entry);
    }
    result.ok = true;
    return result;
}

bool testWithUnzip(const QString& archive, QString* output)
{
    QProcess unzip;
    unzip.setProcessChannelMode(QProcess::MergedChannels);
    // -t tests without unpacking, and -qq leaves little but complaints in the output. A mere
    // warning also gives an exit code other than 0 and counts as failure.
    unzip.start(QStringLiteral("unzip"), { QStringLiteral("-tqq"), archive });
    const bool finished = unzip.waitForFinished(300000);
    *output = QString::fromUtf8(unzip.readAll());
    return finished && unzip.exitStatus() == QProcess::NormalExit && unzip.exitCode() == 0;
}

Tree readTree(const QString& folder, const QString& prefix)
{
    Tree tree;
    QDirIterator found(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
        QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
    while (found.hasNext()) {
        const QString path = found.next();
        // With the folder "/a/b", the path "/a/b/c/d" becomes "c/d", or "p/c/d" with the prefix
        // "p", which keeps the slash. The folder must therefore come without a slash at its end.
        const QString name = prefix.isEmpty() ? path.mid(folder.size() + 1) : prefix + path.mid(folder.size());
        if (found.fileInfo().isDir()) {
            // The slash marks a folder as zip names do, so empty folders are compared too.
            tree.insert(name + QLatin1Char('/'), QByteArray());
        } else {
            QFile file(path);
            // The marker keeps a file that cannot be opened from passing for an empty one.
            tree.insert(name, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>"));
        }
    }
    return tree;
}

Tree extractWith(Extractor tool, const QString& archive, const QString& scratch, QString* problem)
{
    const QString target
        = scratch + (tool == Extractor::Zipfile ? QStringLiteral("/zipfile") : QStringLiteral("/bsdtar"));
    // Clears what an earlier call left in the same scratch folder, which would otherwise be
    // counted as extracted.
    QDir(target).removeRecursively();
    QDir().mkpath(target);
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (tool == Extractor::Zipfile) {
        process.start(QStringLiteral("/usr/bin/python3"),
            { QStringLiteral("-c"),
                QStringLiteral("import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])"), archive,
                target });
    } else {
        process.start(QStringLiteral("bsdtar"),
            { QStringLiteral("-x"), QStringLiteral("-f"), archive, QStringLiteral("-C"), target });
    }
    const bool finished = process.waitForFinished(300000);
    if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        *problem = QStringLiteral("%1: %2").arg(process.program(), QString::fromUtf8(process.readAll()));
        // An empty tree with the reason in problem, since a partly unpacked folder says nothing
        // about the archive.
        return {};
    }
    return readTree(target, QString());
}

} // namespace ziptest
