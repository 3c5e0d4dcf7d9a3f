#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QMimeData;

namespace platform::clipboard {

// The clipboard the windows of the client share with each other and with other programs: the system's (see
// SystemClipboard) or a test's. The readers are those of ClipboardData.h applied to what the clipboard holds now.
//
// Main thread only. A pointer from mimeData() is valid until the clipboard changes.
class Clipboard : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~Clipboard() override;

    // What the clipboard holds; null when it holds nothing.
    virtual const QMimeData* mimeData() const = 0;
    // Replaces what the clipboard holds with Data.
    virtual void setMimeData(std::unique_ptr<QMimeData> data) = 0;
    // Empties the clipboard.
    virtual void clear() = 0;

    QStringList formats() const;
    std::optional<QString> formatText(const QString& name) const;
    QStringList droppedFiles() const;
    QString ownerId() const;

    // Replaces what the clipboard holds with Text under the registered format Name, written by the window Owner.
    void setFormatText(const QString& name, const QString& text, const QString& owner);

signals:
    // What the clipboard holds changed, by this program or another.
    void changed();
};

} // namespace platform::clipboard
