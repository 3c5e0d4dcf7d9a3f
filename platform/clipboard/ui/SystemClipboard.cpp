/*
 * Forwards the Clipboard interface to Qt's global clipboard and keeps no data of its own.
 */
#include "platform/clipboard/ui/SystemClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace platform::clipboard {

SystemClipboard::SystemClipboard(QObject* parent)
    : Clipboard(parent)
{
    // Signal to signal: a change made through setMimeData() or clear() is reported the same way as
    // one made by another program.
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &Clipboard::changed);
}

SystemClipboard::~SystemClipboard() = default;

const QMimeData* SystemClipboard::mimeData() const
{
    return QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
}

void SystemClipboard::setMimeData(std::unique_ptr<QMimeData> data)
{
    // QClipboard takes ownership, hence release().
    QGuiApplication::clipboard()->setMimeData(data.release(), QClipboard::Clipboard);
}

void SystemClipboard::clear()
{
    QGuiApplication::clipboard()->clear(QClipboard::Clipboard);
}

} // namespace platform::clipboard
