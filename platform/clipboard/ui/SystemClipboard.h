#pragma once

#include "platform/clipboard/Clipboard.h"

namespace platform::clipboard {

// The desktop's clipboard (the CLIPBOARD selection on X11, the data device on Wayland) through QClipboard.
// Needs a QGuiApplication; main thread only.
class SystemClipboard : public Clipboard
{
    Q_OBJECT

public:
    explicit SystemClipboard(QObject* parent = nullptr);
    ~SystemClipboard() override;

    const QMimeData* mimeData() const override;
    void setMimeData(std::unique_ptr<QMimeData> data) override;
    void clear() override;
};

} // namespace platform::clipboard
