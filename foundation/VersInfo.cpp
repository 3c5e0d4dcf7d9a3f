/*
 * Reads a version record out of a named section of an ELF file and answers questions about it.
 * SetFileName does the reading: readVersionSection finds the section by its name through the
 * file's section headers, and its text is split into lines of path and value kept in m_values. The
 * number and text getters only look up that table, so they reflect the file as it was when its
 * name was set.
 */
#include "foundation/VersInfo.h"

#include "foundation/Exception.h"
#include "foundation/Format.h"
#include "foundation/VersionRecord.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <elf.h>

#include <cstring>
#include <optional>
#include <vector>

namespace {

// The record of the program this file is linked into; the reader below finds it in any of our files.
[[gnu::used, gnu::section("orvan_version")]] const char versionRecord[] = ORVAN_VERSION_RECORD;

// Must equal the section name in the attribute of versionRecord, or the reader would miss the
// record of our own programs.
const char sectionName[] = "orvan_version";

// A record beyond this size is no record of ours.
constexpr quint64 maxRecordSize = 64 * 1024;

template <typename T> bool readAt(QFile& file, quint64 offset, T& value)
{
    return file.seek(qint64(offset))
        && file.read(reinterpret_cast<char*>(&value), sizeof value) == qint64(sizeof value);
}

// The bytes of the version section; nothing when the file is no ELF file of this machine or has no
// such section.
std::optional<QByteArray> readVersionSection(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const quint64 fileSize = quint64(file.size());
    constexpr unsigned char nativeData = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? ELFDATA2LSB : ELFDATA2MSB;
    Elf64_Ehdr header;
    // Sizes are compared by subtraction, since a sum with a huge offset from the file could wrap
    // round. With 1000 bytes and e_shoff 900, two headers of 64 bytes need 128 but only 100 are
    // left, so the file is refused.
    if (!readAt(file, 0, header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0
        || header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != nativeData
        || header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shnum == 0 || header.e_shstrndx >= header.e_shnum
        || header.e_shoff > fileSize || quint64(header.e_shnum) * sizeof(Elf64_Shdr) > fileSize - header.e_shoff)
        return std::nullopt;

    std::vector<Elf64_Shdr> sections(header.e_shnum);
    for (size_t i = 0; i < sections.size(); ++i) {
        if (!readAt(file, header.e_shoff + i * sizeof(Elf64_Shdr), sections[i]))
            return std::nullopt;
    }
    const Elf64_Shdr& nameTable = sections[header.e_shstrndx];
    if (nameTable.sh_offset > fileSize || nameTable.sh_size > fileSize - nameTable.sh_offset
        || !file.seek(qint64(nameTable.sh_offset)))
        return std::nullopt;
    const QByteArray names = file.read(qint64(nameTable.sh_size));

    for (const Elf64_Shdr& section : sections) {
        // strcmp cannot run past the table: the offset lies inside it and QByteArray keeps a NUL
        // after its last byte.
        if (section.sh_name >= quint64(names.size())
            || std::strcmp(names.constData() + section.sh_name, sectionName) != 0)
            continue;
        if (section.sh_type == SHT_NOBITS || section.sh_size == 0 || section.sh_size > maxRecordSize)
            return std::nullopt;
        QByteArray data;
        if (section.sh_offset <= fileSize && section.sh_size <= fileSize - section.sh_offset
            && file.seek(qint64(section.sh_offset)))
            data = file.read(qint64(section.sh_size));
        // By now the section is known to exist, so a short read raises an error instead of passing
        // for a file without a record.
        if (quint64(data.size()) != section.sh_size)
            throw EOSError(Format(QStringLiteral("Cannot read the version information of %s"), { fileName }));
        return data;
    }
    return std::nullopt;
}

} // namespace

void TSMVersionInfo::SetFileName(const QString& Value)
{
    if (Value == m_fileName)
        return;
    m_fileName = Value;
    // The old values go before the file is read, so a file without a record, or an exception,
    // leaves none of them under the new name.
    m_values.clear();
    m_dateTime = 0;
    const std::optional<QByteArray> record = readVersionSection(Value);
    if (!record)
        return;
    // The section holds the shared part and the program's own part, each ended by a NUL and perhaps padded
    // with more (for alignment, or a sanitizer's red zone).
    for (const QByteArray& part : record->split('\0')) {
        for (const QString& line : QString::fromUtf8(part).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            // Split at the first "=", so a value may contain more of them; a line without one or
            // with nothing before it is dropped.
            const qsizetype equals = line.indexOf(QLatin1Char('='));
            if (equals > 0)
                m_values.insert(line.left(equals), line.mid(equals + 1));
        }
    }
    if (!m_values.isEmpty())
        m_dateTime = QDateTimeToDateTime(QFileInfo(Value).lastModified());
}

int TSMVersionInfo::VersionPart(int index) const
{
    const QStringList parts = m_values.value(QStringLiteral("\\")).split(QLatin1Char('.'));
    if (parts.size() != 4)
        return -1;
    bool ok = false;
    const int part = parts.at(index).toInt(&ok);
    return ok ? part : -1;
}

QString TSMVersionInfo::VersionString(const QString& name) const
{
    const QStringList translation
        = m_values.value(QStringLiteral("\\VarFileInfo\\Translation")).split(QLatin1Char(' '));
    if (translation.size() != 2)
        return QString();
    bool languageOk = false;
    bool codePageOk = false;
    const int language = translation.at(0).toInt(&languageOk, 16);
    const int codePage = translation.at(1).toInt(&codePageOk, 16);
    if (!languageOk || !codePageOk)
        return QString();
    return m_values.value(Format(QStringLiteral("\\StringFileInfo\\%.4x%.4x\\%s"), { language, codePage, name }));
}
