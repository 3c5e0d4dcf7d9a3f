#include "platform/web/ui/EngineWebPane.h"

#include "platform/shell/Launcher.h"

#include <QChildEvent>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QWebEngineHttpRequest>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <unistd.h>

Q_LOGGING_CATEGORY(lcWeb, "orvan.platform.web")

namespace platform::web {

void prepareEngineEnvironment()
{
    if (geteuid() != 0)
        return;
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    const QList<QByteArray> present = flags.split(' ');
    for (const QByteArray& flag : { QByteArrayLiteral("--no-sandbox"), QByteArrayLiteral("--disable-gpu") }) {
        if (present.contains(flag))
            continue;
        if (!flags.isEmpty())
            flags += ' ';
        flags += flag;
    }
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
}

MadePane makeWebPane(QWidget* Parent)
{
    if (PaneFactory* factory = PaneFactory::installed())
        return factory->makePane(Parent);
    auto* pane = new EngineWebPane(Parent);
    return { pane, pane->widget() };
}

EngineWebPane::EngineWebPane(QWidget* parent)
{
    // Only the engine's start reads the variable, but each pane sets it again: the variable then still says how the
    // engine runs when the environment was put back since (as the tests do between cases).
    prepareEngineEnvironment();

    m_view = new QWebEngineView(parent);
    setParent(m_view);
    m_view->setContextMenuPolicy(Qt::NoContextMenu);
    // The engine puts the widget that takes the keys in as a child of the view once the page's renderer exists,
    // and may replace it; each child gets the key filter as it arrives.
    m_view->installEventFilter(this);
    for (QObject* child : m_view->children())
        child->installEventFilter(this);

    connect(m_view->page(), &QWebEnginePage::loadFinished, this, &WebPane::loadFinished);
    connect(m_view->page(), &QWebEnginePage::newWindowRequested, this, [](QWebEngineNewWindowRequest& request) {
        // Left unanswered, the request opens no window of ours.
        const QUrl url = request.requestedUrl();
        if (!platform::shell::Launcher::instance().openUrl(url))
            qCWarning(lcWeb) << "The desktop did not open" << url.toString();
    });
}

EngineWebPane::~EngineWebPane() = default;

QWidget* EngineWebPane::widget() const
{
    return m_view;
}

void EngineWebPane::navigate(const QUrl& url, const RequestHeaders& headers)
{
    QWebEngineHttpRequest request(url);
    for (const auto& [name, value] : headers)
        request.setHeader(name, value);
    m_view->page()->load(request);
}

void EngineWebPane::setHookedKeys(const QList<QKeyCombination>& keys)
{
    m_hookedKeys = keys;
}

void EngineWebPane::focusPage()
{
    m_view->setFocus(Qt::OtherFocusReason);
}

bool EngineWebPane::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ChildAdded:
        if (watched == m_view)
            static_cast<QChildEvent*>(event)->child()->installEventFilter(this);
        break;
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (!m_hookedKeys.contains(key->keyCombination()))
            break;
        // Accepting the override keeps the window's shortcuts from taking the key, so it arrives as a key press.
        if (event->type() == QEvent::ShortcutOverride) {
            event->accept();
            return true;
        }
        emit keyHooked(key->keyCombination());
        return true;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace platform::web
