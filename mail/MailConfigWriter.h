#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

namespace mail {

// The bytes of a text file that the service's programs read back: Windows-1252 when every character fits and the
// bytes cannot be taken for UTF-8, else UTF-8 (no byte order mark). Readers take valid UTF-8 as UTF-8 and any other
// bytes as Windows-1252, so the text always comes back as it was: "Ã¶" fits Windows-1252, but its bytes there are
// the UTF-8 of "ö", and it is written in UTF-8 instead.
QByteArray settingsFileBytes(const QString& text);

// Writes the mail settings file ".mailconfig" in the form the service's programs expect: sections in the order first
// written, keys in the order written (a key written again keeps its place and takes the new value), each section a
// line "[name]", then one line "key=value" per key, then an empty line; every line ends in CR LF; Booleans are "1"
// and "0"; the text is encoded by settingsFileBytes.
//
// A value cannot hold a line break: each CR and LF in it is written as a blank, so that no value can start a key or
// a section of its own. A plain value object.
class MailConfigWriter
{
public:
    void writeString(const QString& section, const QString& key, const QString& value);
    void writeBool(const QString& section, const QString& key, bool value);
    void writeInteger(const QString& section, const QString& key, qint64 value);

    QString text() const;
    QByteArray toBytes() const { return settingsFileBytes(text()); }

private:
    struct Entry
    {
        QString key;
        QString value;
    };
    struct Section
    {
        QString name;
        QList<Entry> entries;
    };

    QList<Section> m_sections;
    // Section index by case-folded name: a file may hold a thousand account sections.
    QHash<QString, qsizetype> m_sectionIndex;
};

} // namespace mail
