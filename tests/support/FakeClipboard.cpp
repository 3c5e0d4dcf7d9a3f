/*
 * Holds one set of data in memory in place of the system's clipboard, and counts and announces
 * each set or clear.
 */
#include "tests/support/FakeClipboard.h"

#include <QMimeData>

namespace testsupport {

FakeClipboard::FakeClipboard(QObject* parent)
    : Clipboard(parent)
{
}

FakeClipboard::~FakeClipboard() = default;

const QMimeData* FakeClipboard::mimeData() const
{
    return m_data.get();
}

void FakeClipboard::setMimeData(std::unique_ptr<QMimeData> data)
{
    // Data and count change before changed() goes out, so a slot reading the clipboard sees the
    // new state; the former data is deleted here.
    m_data = std::move(data);
    ++m_changes;
    emit changed();
}

void FakeClipboard::clear()
{
    m_data.reset();
    ++m_changes;
    emit changed();
}

void FakeClipboard::offer(const QList<QPair<QString, QByteArray>>& formats)
{
    auto data = std::make_unique<QMimeData>();
    for (const auto& [type, bytes] : formats)
        data->setData(type, bytes);
    setMimeData(std::move(data));
}

int FakeClipboard::changes() const
{
    return m_changes;
}

} // namespace testsupport
