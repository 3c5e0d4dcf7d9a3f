#pragma once

#include <QFileDevice>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace platform::ini {

// A whole ini file held in memory, for files that other programs (and the service) write too.
//
// Section names and keys are trimmed and compared without regard to case; a value is everything after the first
// "=" of its line, exactly as written (blanks, tabs, quotes and further "=" included), because our own files store
// texts that must come back unchanged. Lines starting with ";" and blank lines are comments; lines before the first
// section and lines without "=" are kept as they are but hold no key. When a section or a key occurs twice, the
// first occurrence is the one read and written.
//
// Nothing is lost on the way back: comments, order and line ends are kept, and a section that was not changed is
// written back exactly as read. New keys go to the end of their section, new sections to the end of the file.
// Text is read as UTF-8 when it is valid UTF-8, else as Windows-1252 (files written by Windows programs), and is
// written as UTF-8 unless the caller asks for Windows-1252 (files that the service's Windows programs read). Files of
// names that must come back byte-exact are written and read with their own pair of rules (see Encoding).
//
// A plain value object without threads of its own; the caller keeps one per file and saves it when done.
class IniFile
{
public:
    enum class LoadResult {
        Read, // the file was read
        Missing, // no such file: the object is empty, as for a new file
        Failed, // the file exists but could not be read: the object is empty and must not be saved over it
    };

    enum class Encoding {
        Utf8,
        Windows1252, // without a byte order mark
        // Windows-1252 when every character has a place in it, else UTF-8 with a byte order mark; read back with
        // Decoding::MarkedUtf8, the text is the one written.
        Windows1252ElseMarkedUtf8,
    };

    // How a file's bytes are taken as text.
    enum class Decoding {
        // UTF-8 when the bytes are valid UTF-8, else Windows-1252.
        Guess,
        // UTF-8 only after a byte order mark, else Windows-1252: Windows-1252 text can be valid UTF-8 as well
        // ("BeyoncÃ©" in Windows-1252 is "Beyoncé" in UTF-8), and a guess would change it.
        MarkedUtf8,
    };

    IniFile();

    static IniFile fromBytes(const QByteArray& bytes, Decoding decoding = Decoding::Guess);
    // The file in UTF-8.
    QByteArray toBytes() const;
    // The file in Encoding; nothing when a character of it has no place in that encoding.
    std::optional<QByteArray> toBytes(Encoding encoding) const;

    // Replaces the contents with the file's.
    LoadResult load(const QString& path, Decoding decoding = Decoding::Guess);
    // Writes the whole file through a temporary file that is renamed over it, so that a reader sees either the old
    // or the new file, never a half-written one. Permissions, when given, are those of the new file (0600 for files
    // that hold passwords); else a file keeps its permissions and a new one gets the default. A text that Encoding
    // cannot hold fails the save before anything is written.
    bool save(const QString& path, QFileDevice::Permissions permissions = {}, Encoding encoding = Encoding::Utf8) const;

    QStringList sections() const;
    bool sectionExists(const QString& section) const;
    // Keys of the section in file order, as written (trimmed).
    QStringList keys(const QString& section) const;
    bool valueExists(const QString& section, const QString& key) const;
    std::optional<QString> value(const QString& section, const QString& key) const;
    QString value(const QString& section, const QString& key, const QString& defaultValue) const;

    // Creates the section when missing. Refused (false) for names or values that the file cannot hold: an empty
    // section or key, a key with "=" or one starting with "[" or ";", a line break in a name, and a LF in a value (a
    // bare CR in a value is kept, as a load gives it).
    bool setValue(const QString& section, const QString& key, const QString& value);
    // Adds an empty section when missing; the same names are refused as by setValue.
    bool addSection(const QString& section);
    void removeKey(const QString& section, const QString& key);
    // Removes the section with its keys and comments.
    void removeSection(const QString& section);

private:
    struct Line
    {
        QString text; // without its line end
        QString end; // "\n", "\r\n", or empty for a last line without one
    };
    struct Section
    {
        QString name; // trimmed; the lines before the first section have none
        QList<Line> lines; // for a named section, the first is its header
    };

    void parse(const QString& text);
    QString text() const;
    Section* findSection(const QString& name);
    const Section* findSection(const QString& name) const;
    Section& sectionForWrite(const QString& name);
    // Gives a line that has none (the file's last) a line end, before a line is added after it.
    void endLine(Line& line) const;
    void ensureLastLineEnded();

    // Finds each section's first occurrence by its case-folded name: files with thousands of sections are read
    // and written key by key.
    void indexSections();

    QList<Section> m_sections; // m_sections[0] holds the lines before the first section
    QHash<QString, qsizetype> m_sectionIndex;
    QString m_lineEnd; // the file's own line end, used for new lines
    bool m_byteOrderMark = false;
};

} // namespace platform::ini
