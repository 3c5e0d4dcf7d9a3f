// A settings file as another program left it: read, written back, edited and read again.
#include "fuzz/FuzzCheck.h"
#include "platform/ini/IniFile.h"

#include <QStringDecoder>

using platform::ini::IniFile;

namespace {

// Every value the file gives, in order.
QStringList everyValue(const IniFile& file)
{
    QStringList values;
    for (const QString& section : file.sections()) {
        values += QStringLiteral("[") + section + QStringLiteral("]");
        for (const QString& key : file.keys(section))
            values += key + QStringLiteral("=") + file.value(section, key).value_or(QStringLiteral("<missing>"));
    }
    return values;
}

QString unusedName(const QStringList& taken)
{
    for (int n = 0;; ++n) {
        const QString name = QStringLiteral("fuzz") + QString::number(n);
        if (!taken.contains(name, Qt::CaseInsensitive))
            return name;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input input(data, size);
    const uint8_t choice = input.byte();
    const QByteArray bytes(input.rest().data(), qsizetype(input.rest().size()));

    const IniFile file = IniFile::fromBytes(bytes);
    const QStringList values = everyValue(file);
    const QByteArray saved = file.toBytes();

    // Text in UTF-8 comes back byte for byte; other text is rewritten once, then stays.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder converts lazily: only taking its text runs it and sets its error.
    const QString asUtf8 = utf8.decode(bytes);
    const bool isUtf8 = !utf8.hasError();
    if (isUtf8)
        FUZZ_CHECK(saved == bytes);
    const IniFile reread = IniFile::fromBytes(saved);
    FUZZ_CHECK(everyValue(reread) == values);
    FUZZ_CHECK(reread.toBytes() == saved);

    // A new key, in the first section or in a new one: everything else reads as before.
    IniFile edited = IniFile::fromBytes(bytes);
    const QStringList sections = edited.sections();
    // Names the file cannot hold ("[]", "[a\rb]") are read, but setValue refuses them.
    const bool firstWritable
        = !sections.isEmpty() && !sections.first().trimmed().isEmpty() && !sections.first().contains(QLatin1Char('\r'));
    const bool newSection = !firstWritable || (choice & 1) != 0;
    const QString section = newSection ? unusedName(sections) : sections.first();
    const QString key = unusedName(edited.keys(section));
    FUZZ_CHECK(edited.setValue(section, key, QStringLiteral(" v=\t")));
    const QByteArray editedBytes = edited.toBytes();
    if (isUtf8 && newSection)
        FUZZ_CHECK(editedBytes.startsWith(bytes));
    const IniFile afterEdit = IniFile::fromBytes(editedBytes);
    FUZZ_CHECK(afterEdit.value(section, key) == QStringLiteral(" v=\t"));
    IniFile withoutKey = afterEdit;
    withoutKey.removeKey(section, key);
    if (newSection)
        withoutKey.removeSection(section);
    FUZZ_CHECK(everyValue(withoutKey) == values);
    return 0;
}
