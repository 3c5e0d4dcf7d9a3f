/*
 * Builds the paths of a skin's files and loads its style sheets. LoadSkins hands each entry of
 * sets() to loadSet, which reads the file, decodes it as UTF-8, checks it with
 * isWellFormedStyleSheet and rewrites its image addresses with resolveStyleSheetUrls. A set is
 * cleared first and marked Loaded last, so a failure at any step leaves it empty and not loaded,
 * even when an earlier load had filled it.
 */
#include "foundation/LxSkinsGlobal.h"

#include "foundation/LxDebugUtils.h"
#include "foundation/LxSharedUtils.h"
#include "foundation/LxVendor.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

namespace foundation {

// One pass that tracks the brace depth and the open quote, which is null outside a string. "a{b}"
// takes the depth from 0 to 1 and back and passes; "}{" fails at its first character, where the
// depth would become -1.
bool isWellFormedStyleSheet(const QString& Sheet)
{
    int depth = 0;
    QChar quote;
    for (qsizetype i = 0; i < Sheet.size(); ++i) {
        const QChar c = Sheet.at(i);
        if (!quote.isNull()) {
            // A backslash takes the next character with it, so an escaped quote does not end the
            // string.
            if (c == QLatin1Char('\\'))
                ++i;
            else if (c == quote)
                quote = QChar();
            else if (c == QLatin1Char('\n'))
                return false;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < Sheet.size() && Sheet.at(i + 1) == QLatin1Char('*')) {
            const qsizetype end = Sheet.indexOf(QStringLiteral("*/"), i + 2);
            if (end < 0)
                return false;
            // Lands on the closing "/" of the comment, which the loop's own ++i then steps over.
            i = end + 1;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char('{')) {
            ++depth;
        } else if (c == QLatin1Char('}')) {
            if (--depth < 0)
                return false;
        }
    }
    return depth == 0 && quote.isNull();
}

QString resolveStyleSheetUrls(const QString& Sheet, const QString& Folder)
{
    // Group 1 is the opening quote or nothing, and \1 asks for the same before the bracket; group
    // 2 is the address between them.
    static const QRegularExpression url(QStringLiteral(R"(url\(\s*(["']?)([^"')]*)\1\s*\))"));
    QString result;
    qsizetype copied = 0;
    for (const QRegularExpressionMatch& match : url.globalMatch(Sheet)) {
        const QString path = match.captured(2).trimmed();
        // A skipped match leaves copied where it is, so its text goes out unchanged with the next
        // piece.
        if (path.isEmpty() || path.startsWith(QLatin1Char('/')) || path.startsWith(QLatin1Char(':')))
            continue;
        result += QStringView(Sheet).mid(copied, match.capturedStart() - copied);
        result += QStringLiteral("url(\"") + Folder + path + QStringLiteral("\")");
        copied = match.capturedEnd();
    }
    result += QStringView(Sheet).mid(copied);
    return result;
}

} // namespace foundation

TSkinModule::TSkinModule()
    : TSkinModule(ExeFolder(), VendorInfo().SkinName)
{
}

TSkinModule::TSkinModule(const QString& ExeFolder, const QString& SkinName)
    : m_skinFolder(ExeFolder + QStringLiteral("skins/") + SkinName + QLatin1Char('/'))
{
}

QString TSkinModule::SkinPath(const QString& Name) const
{
    return m_skinFolder + Name;
}

QString TSkinModule::SkinFile(const QString& Name) const
{
    return SkinPath(Name) + QStringLiteral(".skn");
}

QString TSkinModule::SkinIniFile(const QString& Name) const
{
    return SkinPath(Name) + QStringLiteral(".ini");
}

QString TSkinModule::SplashFile() const
{
    return SkinPath(QStringLiteral("splash.png"));
}

std::array<TSkinData*, 7> TSkinModule::sets()
{
    return { &sdMain, &sdSkinForm, &sdDynamic, &sdHelp, &sdTransfer, &sdPlayer, &sdPlaylist };
}

void TSkinModule::LoadSkins()
{
    for (TSkinData* set : sets())
        loadSet(*set);
}

void TSkinModule::loadSet(TSkinData& set)
{
    set.StyleSheet.clear();
    set.Loaded = false;
    const QString fileName = SkinFile(set.Name);
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        DebugTrace(QStringLiteral("TSkinModule.LoadSkins: cannot read ") + fileName + QStringLiteral(": ")
            + file.errorString());
        return;
    }
    const QByteArray bytes = file.readAll();
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString sheet = decoder.decode(bytes);
    // An empty file has balanced braces and would pass the check, so it is refused by its size.
    if (bytes.isEmpty() || decoder.hasError() || !foundation::isWellFormedStyleSheet(sheet)) {
        DebugTrace(QStringLiteral("TSkinModule.LoadSkins: not a usable skin file: ") + fileName);
        return;
    }
    set.StyleSheet = foundation::resolveStyleSheetUrls(sheet, QFileInfo(fileName).absolutePath() + QLatin1Char('/'));
    set.Loaded = true;
}
