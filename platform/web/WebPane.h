#pragma once

#include <QByteArray>
#include <QKeyCombination>
#include <QList>
#include <QObject>
#include <QPair>
#include <QUrl>

namespace platform::web {

// A pane that shows web pages inside a window. Logic that drives one (which page, which headers, what a key does)
// talks to this interface only, so it builds and is tested without a web engine; the windows place the engine's
// pane. Main thread only.
class WebPane : public QObject
{
    Q_OBJECT

public:
    using RequestHeaders = QList<QPair<QByteArray, QByteArray>>;

    explicit WebPane(QObject* parent = nullptr);
    ~WebPane() override;

    // Starts loading url, sending the headers with the request of the page itself (not with what the page loads).
    virtual void navigate(const QUrl& url, const RequestHeaders& headers = {}) = 0;
    // The keys that the pane takes from the page and reports with keyHooked instead; a page never sees them.
    virtual void setHookedKeys(const QList<QKeyCombination>& keys) = 0;
    // Gives the keyboard focus to the page.
    virtual void focusPage() = 0;

signals:
    // A load started by navigate or by the page itself ended; ok is false when the page could not be loaded.
    void loadFinished(bool ok);
    // One of the hooked keys was pressed while the page had the focus.
    void keyHooked(QKeyCombination key);
};

} // namespace platform::web
