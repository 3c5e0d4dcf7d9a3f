#pragma once

// What the compose window tests share: finding the open window and its frame, and saving a screenshot of it.
#include "mail/ui/LxMCWriteFrame.h"
#include "mail/ui/WriteForm.h"

#include <QApplication>
#include <QDir>

#include <gtest/gtest.h>

namespace testsupport {

// The one compose window open, or null.
inline TWriteForm* composeWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* form = dynamic_cast<TWriteForm*>(widget))
            return form;
    }
    return nullptr;
}

inline TLxFrameWrite* composeFrame()
{
    return composeWindow() ? composeWindow()->findChild<TLxFrameWrite*>() : nullptr;
}

// Closes every compose window; each takes its own popups with it, so the list is asked again after every one.
inline void deleteComposeWindows()
{
    while (TWriteForm* open = composeWindow())
        delete open;
}

inline void saveScreenshot(QWidget& Window, const char* Name)
{
    const QString shots = QStringLiteral(ORVAN_TEST_SCREENSHOT_FOLDER);
    ASSERT_TRUE(QDir().mkpath(shots));
    ASSERT_TRUE(Window.grab().save(shots + QLatin1Char('/') + QLatin1String(Name)));
}

} // namespace testsupport
