/*
 * Stores the calls made on the pane for a test to read back, and checks a key press against the
 * list last set, which replaces any earlier one.
 */
#include "tests/support/FakeWebPane.h"

namespace testsupport {

void FakeWebPane::navigate(const QUrl& url, const RequestHeaders& headers)
{
    m_navigations.push_back({ url, headers });
}

void FakeWebPane::setHookedKeys(const QList<QKeyCombination>& keys)
{
    m_hookedKeys = keys;
}

void FakeWebPane::focusPage()
{
    ++m_focusCount;
}

QUrl FakeWebPane::lastUrl() const
{
    // back() on an empty vector is undefined, hence the check.
    return m_navigations.empty() ? QUrl() : m_navigations.back().url;
}

bool FakeWebPane::pressKey(QKeyCombination key)
{
    if (!m_hookedKeys.contains(key))
        return false;
    emit keyHooked(key);
    return true;
}

} // namespace testsupport
