/*
 * Collects settings in memory and renders them as the text and bytes of the settings file. The
 * Boolean and integer writers go through writeString, which finds or makes the section and then
 * replaces or appends the key. The text is built only when asked for, so writing may go on
 * afterwards.
 */
#include "mail/MailConfigWriter.h"

#include "text/Windows1252.h"

namespace mail {

QByteArray settingsFileBytes(const QString& text)
{
    const text::Windows1252Text ansi = text::encodeWindows1252(text);
    // The bytes are decoded again as a reader would do it, and kept only if the same text comes
    // back.
    if (ansi.ok() && text::decodeUtf8OrWindows1252(ansi.bytes) == text)
        return ansi.bytes;
    return text.toUtf8();
}

void MailConfigWriter::writeString(const QString& section, const QString& key, const QString& value)
{
    QString oneLine = value;
    // Each character is replaced by itself, so a CR LF pair becomes two blanks. Section and key
    // are used as given.
    oneLine.replace(u'\r', u' ').replace(u'\n', u' ');
    const QString folded = section.toCaseFolded();
    auto place = m_sectionIndex.constFind(folded);
    if (place == m_sectionIndex.constEnd()) {
        m_sections.append(Section { section, {} });
        // The index is taken after the append, so size() - 1 is the new section. It stays valid
        // because sections are not removed or reordered. The spelling first used for a name is the
        // one written.
        place = m_sectionIndex.insert(folded, m_sections.size() - 1);
    }
    Section& target = m_sections[*place];
    for (Entry& entry : target.entries) {
        // Keys match without regard to case, so writing "count" after "Count" changes the value
        // and keeps the first spelling.
        if (entry.key.compare(key, Qt::CaseInsensitive) == 0) {
            entry.value = oneLine;
            return;
        }
    }
    target.entries.append(Entry { key, oneLine });
}

void MailConfigWriter::writeBool(const QString& section, const QString& key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void MailConfigWriter::writeInteger(const QString& section, const QString& key, qint64 value)
{
    writeString(section, key, QString::number(value));
}

QString MailConfigWriter::text() const
{
    static const QString lineEnd = QStringLiteral("\r\n");
    QString result;
    for (const Section& section : m_sections) {
        result += u'[' + section.name + u']' + lineEnd;
        for (const Entry& entry : section.entries)
            result += entry.key + u'=' + entry.value + lineEnd;
        result += lineEnd;
    }
    return result;
}

} // namespace mail
