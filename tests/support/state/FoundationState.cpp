// The per-test-case reset of foundation's process-wide state (tests/support/ProcessState.h).

#include "foundation/DialogService.h"
#include "foundation/FormatSettings.h"
#include "foundation/LxDebugUtils.h"
#include "tests/support/ProcessState.h"

#include <QCoreApplication>
#include <QList>
#include <QPointer>
#include <QTranslator>

namespace {

using testsupport::ProcessStateRegistration;
using testsupport::ProcessStateStep;

// Tests set the formats of a locale to read texts in it.
class Formats : public ProcessStateStep
{
public:
    void save() override { m_saved = FormatSettings::current(); }
    void restore() override { FormatSettings::setCurrent(m_saved); }

private:
    FormatSettings m_saved;
};

// A test's sink captures into objects of the test, gone after it.
class TraceSink : public ProcessStateStep
{
public:
    void save() override
    {
        m_saved = foundation::setTraceSink({});
        foundation::setTraceSink(m_saved);
    }
    void restore() override { foundation::setTraceSink(m_saved); }

private:
    foundation::TraceSink m_saved;
};

// A test installs its scripted dialogs, gone after it.
class Dialogs : public ProcessStateStep
{
public:
    void save() override { m_saved = foundation::DialogService::instance(); }
    void restore() override { foundation::DialogService::setInstance(m_saved); }

private:
    foundation::DialogService* m_saved = nullptr;
};

// The catalogs of a language a test chose are the application's children (InitLanguage), and would translate the
// texts of every later test.
class Catalogs : public ProcessStateStep
{
public:
    void save() override
    {
        m_saved.clear();
        for (QTranslator* catalog : installed())
            m_saved.append(catalog);
    }
    void restore() override
    {
        for (QTranslator* catalog : installed()) {
            if (!m_saved.contains(catalog))
                delete catalog;
        }
    }

private:
    static QList<QTranslator*> installed()
    {
        QCoreApplication* application = QCoreApplication::instance();
        return application ? application->findChildren<QTranslator*>(Qt::FindDirectChildrenOnly)
                           : QList<QTranslator*>();
    }

    QList<QPointer<QTranslator>> m_saved;
};

const ProcessStateRegistration formats(std::make_unique<Formats>());
const ProcessStateRegistration traceSink(std::make_unique<TraceSink>());
const ProcessStateRegistration dialogs(std::make_unique<Dialogs>());
const ProcessStateRegistration catalogs(std::make_unique<Catalogs>());

} // namespace
