#pragma once

#include "platform/clipboard/Clipboard.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>

class QMimeData;

namespace testsupport {

// A clipboard of the test's own, shared by the windows and session objects a test makes in one process. It holds
// what was set last and says changed() on every set and clear, as the system's clipboard does.
class FakeClipboard : public platform::clipboard::Clipboard
{
    Q_OBJECT

public:
    explicit FakeClipboard(QObject* parent = nullptr);
    ~FakeClipboard() override;

    const QMimeData* mimeData() const override;
    void setMimeData(std::unique_ptr<QMimeData> data) override;
    void clear() override;

    // Offers the given (type, bytes) pairs in this order, as another program would.
    void offer(const QList<QPair<QString, QByteArray>>& formats);

    // How often the clipboard was set or cleared.
    int changes() const;

private:
    std::unique_ptr<QMimeData> m_data;
    int m_changes = 0;
};

} // namespace testsupport
