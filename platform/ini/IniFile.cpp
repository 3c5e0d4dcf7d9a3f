/*
 * Splits ini text into sections of lines, answers lookups and edits on those lines, and joins them
 * into bytes again. Reading runs from load() through fromBytes() and decode() to parse(); writing
 * runs from save() through toBytes() and text(), which puts each line's text and end back together
 * in order. Lookups find a section through m_sectionIndex and then scan its lines, with
 * keySeparator() deciding what counts as a key. The index holds positions in m_sections, so an
 * edit that adds or removes sections must bring it up to date.
 */
#include "platform/ini/IniFile.h"

#include "text/Windows1252.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QStringEncoder>

namespace platform::ini {

Q_LOGGING_CATEGORY(lcIni, "orvan.platform.ini")

namespace {

const QByteArray utf8ByteOrderMark = QByteArrayLiteral("\xEF\xBB\xBF");

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool isComment(const QString& trimmed)
{
    return trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';'));
}

// An empty name is still a header: "[]" gives an empty string, not nullopt, so callers test the
// optional and not the text. "[ Main ]" gives "Main".
std::optional<QString> sectionHeaderName(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.size() < 2 || !trimmed.startsWith(QLatin1Char('[')) || !trimmed.endsWith(QLatin1Char(']')))
        return std::nullopt;
    return trimmed.mid(1, trimmed.size() - 2).trimmed();
}

// Where the key of a line ends (its first "="), or -1 when the line holds no key.
qsizetype keySeparator(const QString& text)
{
    // Headers are ruled out before the search, because "[a=b]" holds a "=" and would otherwise
    // pass for a key named "[a".
    if (isComment(text.trimmed()) || sectionHeaderName(text))
        return -1;
    const qsizetype separator = text.indexOf(QLatin1Char('='));
    if (separator < 0 || text.left(separator).trimmed().isEmpty())
        return -1;
    return separator;
}

std::optional<QString> keyOf(const QString& text)
{
    const qsizetype separator = keySeparator(text);
    if (separator < 0)
        return std::nullopt;
    return text.left(separator).trimmed();
}

bool hasLineBreak(const QString& text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

bool isWritableSectionName(const QString& section)
{
    return !section.trimmed().isEmpty() && !hasLineBreak(section);
}

// Refuses keys that keySeparator() would not find again: "[a" with the value "x]" would make the
// line "[a=x]", a header, and ";a" would make a comment. A "=" would end the key early, so "a=b"
// would come back as "a".
bool isWritableKey(const QString& key)
{
    const QString trimmed = key.trimmed();
    return !trimmed.isEmpty() && !hasLineBreak(key) && !key.contains(QLatin1Char('='))
        && !trimmed.startsWith(QLatin1Char('[')) && !trimmed.startsWith(QLatin1Char(';'));
}

// Leaves *byteOrderMark true only when the bytes are taken as UTF-8 and begin with the mark, so
// that toBytes() puts back a mark that was there.
QString decode(const QByteArray& bytes, IniFile::Decoding decoding, bool* byteOrderMark)
{
    *byteOrderMark = bytes.startsWith(utf8ByteOrderMark);
    if (decoding == IniFile::Decoding::MarkedUtf8 && *byteOrderMark)
        return QString::fromUtf8(bytes.mid(utf8ByteOrderMark.size()));
    if (decoding == IniFile::Decoding::Guess) {
        if (std::optional<QString> utf8 = text::decodeUtf8(bytes))
            return *std::move(utf8);
    }
    *byteOrderMark = false;
    return text::decodeWindows1252(bytes);
}

} // namespace

// Section 0 exists from the start and is never removed: parse() appends to the last section, and
// the loops over named sections begin at 1.
IniFile::IniFile()
    : m_sections { Section {} }
    , m_lineEnd(QStringLiteral("\n"))
{
}

IniFile IniFile::fromBytes(const QByteArray& bytes, Decoding decoding)
{
    IniFile file;
    file.parse(decode(bytes, decoding, &file.m_byteOrderMark));
    return file;
}

// Cuts at LF and counts a CR directly before it as part of the line end. In "a\r\nb" the LF is at
// 2 and the CR at 1, so the first line is "a" and the next starts at 3; "b" runs to the end of the
// text and gets an empty end.
void IniFile::parse(const QString& text)
{
    m_sections = { Section {} };
    m_lineEnd.clear();
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype newline = text.indexOf(QLatin1Char('\n'), start);
        Line line;
        if (newline < 0) {
            line.text = text.mid(start);
            start = text.size();
        } else {
            const bool crlf = newline > start && text.at(newline - 1) == QLatin1Char('\r');
            line.text = text.mid(start, newline - start - (crlf ? 1 : 0));
            line.end = crlf ? QStringLiteral("\r\n") : QStringLiteral("\n");
            start = newline + 1;
        }
        if (m_lineEnd.isEmpty())
            m_lineEnd = line.end;
        if (const auto name = sectionHeaderName(line.text))
            m_sections.append(Section { *name, {} });
        m_sections.last().lines.append(line);
    }
    if (m_lineEnd.isEmpty())
        m_lineEnd = QStringLiteral("\n");
    indexSections();
}

// Must run again whenever positions in m_sections shift. Section 0 stays out, or a lookup of an
// empty name would find the lines before the first header. With "A" at 1 and "a" at 3, position 3
// is inserted and then replaced by 1.
void IniFile::indexSections()
{
    m_sectionIndex.clear();
    for (qsizetype i = m_sections.size() - 1; i >= 1; --i)
        m_sectionIndex.insert(m_sections.at(i).name.toCaseFolded(), i); // the first occurrence is inserted last
}

QString IniFile::text() const
{
    QString text;
    for (const Section& section : m_sections) {
        for (const Line& line : section.lines) {
            text += line.text;
            text += line.end;
        }
    }
    return text;
}

QByteArray IniFile::toBytes() const
{
    QByteArray bytes = text().toUtf8();
    if (m_byteOrderMark)
        bytes.prepend(utf8ByteOrderMark);
    return bytes;
}

// Only Utf8 looks at m_byteOrderMark. The other two both try Windows-1252 first and part only when
// a character does not fit: one gives nothing, the other goes on to UTF-8.
std::optional<QByteArray> IniFile::toBytes(Encoding encoding) const
{
    if (encoding == Encoding::Utf8)
        return toBytes();
    const QString all = text();
    text::Windows1252Text windows1252 = text::encodeWindows1252(all);
    if (windows1252.ok())
        return std::move(windows1252.bytes);
    if (encoding == Encoding::Windows1252)
        return std::nullopt;
    // A high surrogate at the very end waits in an encoder for its other half and would vanish without an error.
    const bool danglingSurrogate = !all.isEmpty() && all.back().isHighSurrogate();
    // toUtf8() would replace an unpaired surrogate without a word; the encoder reports it through
    // hasError(), so the caller gets nothing rather than changed text.
    QStringEncoder utf8(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    const QByteArray unicode = utf8(all);
    if (utf8.hasError() || danglingSurrogate)
        return std::nullopt;
    return utf8ByteOrderMark + unicode;
}

IniFile::LoadResult IniFile::load(const QString& path, Decoding decoding)
{
    *this = IniFile();
    QFile file(path);
    // Opening first: asking whether the file exists while another program renames a new version over it can
    // answer no (the replaced file has no links left), and a file read as missing would be saved back empty.
    if (!file.open(QIODevice::ReadOnly)) {
        if (!QFileInfo::exists(path))
            return LoadResult::Missing;
        qCWarning(lcIni) << "cannot open" << path << file.errorString();
        return LoadResult::Failed;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        qCWarning(lcIni) << "cannot read" << path << file.errorString();
        return LoadResult::Failed;
    }
    *this = fromBytes(bytes, decoding);
    return LoadResult::Read;
}

bool IniFile::save(const QString& path, QFileDevice::Permissions permissions, Encoding encoding) const
{
    const std::optional<QByteArray> bytes = toBytes(encoding);
    if (!bytes) {
        qCWarning(lcIni) << "cannot write" << path << "in the file's encoding";
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qCWarning(lcIni) << "cannot write" << path << file.errorString();
        return false;
    }
    // Set on the temporary file while it is still empty, so that no content is on disk before the
    // permissions hold.
    if (permissions && !file.setPermissions(permissions)) {
        qCWarning(lcIni) << "cannot set the permissions of" << path << file.errorString();
        file.cancelWriting();
        return false;
    }
    // A short write skips commit(), and a QSaveFile that is destroyed uncommitted drops its
    // temporary file, which leaves the old file in place.
    if (file.write(*bytes) != bytes->size() || !file.commit()) {
        qCWarning(lcIni) << "cannot write" << path << file.errorString();
        return false;
    }
    return true;
}

const IniFile::Section* IniFile::findSection(const QString& name) const
{
    const auto found = m_sectionIndex.constFind(name.trimmed().toCaseFolded());
    return found == m_sectionIndex.constEnd() ? nullptr : &m_sections.at(*found);
}

IniFile::Section* IniFile::findSection(const QString& name)
{
    return const_cast<Section*>(std::as_const(*this).findSection(name));
}

QStringList IniFile::sections() const
{
    QStringList names;
    for (qsizetype i = 1; i < m_sections.size(); ++i) {
        if (!names.contains(m_sections.at(i).name, Qt::CaseInsensitive))
            names.append(m_sections.at(i).name);
    }
    return names;
}

bool IniFile::sectionExists(const QString& section) const
{
    return findSection(section) != nullptr;
}

QStringList IniFile::keys(const QString& section) const
{
    QStringList names;
    if (const Section* found = findSection(section)) {
        for (const Line& line : found->lines) {
            const auto key = keyOf(line.text);
            if (key && !names.contains(*key, Qt::CaseInsensitive))
                names.append(*key);
        }
    }
    return names;
}

bool IniFile::valueExists(const QString& section, const QString& key) const
{
    return value(section, key).has_value();
}

// In the line "Path = a=b" the separator is at 5: the key is compared trimmed, as "Path", and the
// value is " a=b" with its leading blank.
std::optional<QString> IniFile::value(const QString& section, const QString& key) const
{
    const Section* found = findSection(section);
    if (!found)
        return std::nullopt;
    const QString wanted = key.trimmed();
    for (const Line& line : found->lines) {
        const qsizetype separator = keySeparator(line.text);
        if (separator >= 0 && sameName(line.text.left(separator).trimmed(), wanted))
            return line.text.mid(separator + 1);
    }
    return std::nullopt;
}

QString IniFile::value(const QString& section, const QString& key, const QString& defaultValue) const
{
    return value(section, key).value_or(defaultValue);
}

void IniFile::endLine(Line& line) const
{
    // A text ending in CR keeps it only before a CR LF: a lone LF would turn the two into one line end.
    if (line.end.isEmpty())
        line.end = line.text.endsWith(QLatin1Char('\r')) ? QStringLiteral("\r\n") : m_lineEnd;
}

// Named sections hold at least their header, so going backwards the first section with lines has
// the file's last line. An empty file stays as it is.
void IniFile::ensureLastLineEnded()
{
    for (auto section = m_sections.rbegin(); section != m_sections.rend(); ++section) {
        if (!section->lines.isEmpty()) {
            endLine(section->lines.last());
            return;
        }
    }
}

// Finds the section or appends it. For "[a]\nk=1" and the new name "b", the last line first gets
// its LF, then a blank line and the header follow: "[a]\nk=1\n\n[b]\n". In an empty file the
// header is the first line. The reference holds only until m_sections changes again.
IniFile::Section& IniFile::sectionForWrite(const QString& name)
{
    if (Section* found = findSection(name))
        return *found;
    ensureLastLineEnded();
    for (auto section = m_sections.rbegin(); section != m_sections.rend(); ++section) {
        if (!section->lines.isEmpty()) {
            // A blank line sets the new section apart, as in files the programs wrote themselves.
            if (!section->lines.last().text.trimmed().isEmpty())
                section->lines.append(Line { QString(), m_lineEnd });
            break;
        }
    }
    const QString trimmed = name.trimmed();
    m_sections.append(Section { trimmed, { Line { QLatin1Char('[') + trimmed + QLatin1Char(']'), m_lineEnd } } });
    m_sectionIndex.insert(trimmed.toCaseFolded(), m_sections.size() - 1);
    return m_sections.last();
}

bool IniFile::addSection(const QString& section)
{
    if (!isWritableSectionName(section)) {
        qCWarning(lcIni) << "refused section name" << section;
        return false;
    }
    sectionForWrite(section);
    return true;
}

bool IniFile::setValue(const QString& section, const QString& key, const QString& value)
{
    // A bare CR in a value is read back as part of it (lines end at LF), so what a load gave is written again.
    if (!isWritableSectionName(section) || !isWritableKey(key) || value.contains(QLatin1Char('\n'))) {
        qCWarning(lcIni) << "refused to write" << section << key << "with a value of" << value.size() << "characters";
        return false;
    }
    Section& target = sectionForWrite(section);
    const QString wanted = key.trimmed();
    qsizetype lastKeyLine = 0;
    for (qsizetype i = 1; i < target.lines.size(); ++i) {
        Line& line = target.lines[i];
        const qsizetype separator = keySeparator(line.text);
        if (separator < 0)
            continue;
        if (sameName(line.text.left(separator).trimmed(), wanted)) {
            // The key keeps its spelling and the blanks around it as the file has them.
            line.text = line.text.left(separator + 1) + value;
            // endLine() leaves a line that has an end alone, so the CR case is handled here:
            // "k=v\r" before a bare LF would be read back as "v" with a CR LF.
            if (line.end == QStringLiteral("\n") && line.text.endsWith(QLatin1Char('\r')))
                line.end = QStringLiteral("\r\n");
            return true;
        }
        lastKeyLine = i;
    }
    endLine(target.lines[lastKeyLine]);
    Line added { wanted + QLatin1Char('=') + value, m_lineEnd };
    added.end.clear();
    endLine(added);
    target.lines.insert(lastKeyLine + 1, added);
    return true;
}

void IniFile::removeKey(const QString& section, const QString& key)
{
    Section* found = findSection(section);
    if (!found)
        return;
    const QString wanted = key.trimmed();
    // Takes out every line with this key, since a second one left behind would then be found by
    // value(). The header has no key and stays.
    found->lines.removeIf([&wanted](const Line& line) {
        const auto lineKey = keyOf(line.text);
        return lineKey && sameName(*lineKey, wanted);
    });
}

void IniFile::removeSection(const QString& section)
{
    const QString wanted = section.trimmed().toCaseFolded();
    // All sections of that name go, or a later one would take the place of the first. Going
    // backwards keeps the positions still to be visited unchanged.
    for (qsizetype i = m_sections.size() - 1; i >= 1; --i) {
        if (m_sections.at(i).name.toCaseFolded() == wanted)
            m_sections.removeAt(i);
    }
    indexSections();
}

} // namespace platform::ini
