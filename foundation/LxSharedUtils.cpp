#include "foundation/LxSharedUtils.h"

#include "foundation/LxDebugUtils.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

#include <memory>

namespace {

// The translators that InitLanguage installed, ours and Qt's own; the application object owns them.
QPointer<QTranslator> installedCatalog;
QPointer<QTranslator> installedQtCatalog;

// Letters, digits, "_" and "-": a code read from a settings file never reaches outside the catalog folder.
bool isPlainCode(const QString& code)
{
    if (code.isEmpty())
        return false;
    for (const QChar c : code) {
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('_') && c != QLatin1Char('-'))
            return false;
    }
    return true;
}

// Installs the catalog Name from Folder, owned by Application; null, traced, when there is none. Given apart from
// the folder, only the code is shortened in the search: "pt_BR" falls back to "pt".
QTranslator* installCatalog(const QString& Name, const QString& Folder, QCoreApplication& Application)
{
    auto catalog = std::make_unique<QTranslator>();
    if (!catalog->load(Name, Folder)) {
        DebugTrace(QStringLiteral("InitLanguage: no catalog ") + Name + QStringLiteral(" in ") + Folder);
        return nullptr;
    }
    catalog->setParent(&Application);
    QCoreApplication::installTranslator(catalog.get());
    return catalog.release();
}

} // namespace

QString ExeFolder()
{
    QString folder = qEnvironmentVariable("ORVAN_EXE_FOLDER");
    if (folder.isEmpty())
        folder = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

bool InitLanguage(const QString& Language)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application) {
        DebugTrace(QStringLiteral("InitLanguage: no application object yet"));
        return false;
    }
    delete installedCatalog.data();
    delete installedQtCatalog.data();

    if (!isPlainCode(Language)) {
        if (!Language.isEmpty())
            DebugTrace(QStringLiteral("InitLanguage: not a language code: ") + Language);
        return false;
    }
    // Qt's own texts (the context menu of a text field, the buttons of its standard dialogs) in the same language.
    installedQtCatalog = installCatalog(
        QStringLiteral("qt_") + Language, QLibraryInfo::path(QLibraryInfo::TranslationsPath), *application);
    installedCatalog = installCatalog(Language, ExeFolder() + QStringLiteral("data/locale"), *application);
    return installedCatalog != nullptr;
}
