#include "foundation/LxSharedUtils.h"

#include "foundation/LxDebugUtils.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTranslator>

#include <memory>

namespace {

// The translator that InitLanguage installed; the application object owns it.
QPointer<QTranslator> installedCatalog;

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

    if (!isPlainCode(Language)) {
        if (!Language.isEmpty())
            DebugTrace(QStringLiteral("InitLanguage: not a language code: ") + Language);
        return false;
    }
    const QString folder = ExeFolder() + QStringLiteral("data/locale");
    auto catalog = std::make_unique<QTranslator>();
    // Given apart from the folder, only the code is shortened in the search: "pt_BR" falls back to "pt".
    if (!catalog->load(Language, folder)) {
        DebugTrace(QStringLiteral("InitLanguage: no catalog for ") + Language + QStringLiteral(" in ") + folder);
        return false;
    }
    catalog->setParent(application);
    installedCatalog = catalog.release();
    QCoreApplication::installTranslator(installedCatalog);
    return true;
}
