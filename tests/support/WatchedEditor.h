#pragma once

#include "session/AppMonitor.h"
#include "session/Session.h"
#include "tests/support/EventWait.h"
#include "tests/support/TestFiles.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace testsupport {

// alice's "report.txt" opened into a program that keeps running (Editor: "cat", its input left open) and watched
// for its save-back through Back on Clock: the watch is added to Watches and started, and this returns once the
// session counts the file as open. Call it with ASSERT_NO_FATAL_FAILURE; close Editor's input to end the program.
inline void startWatchedEditor(session::Session& Core, session::SaveBack& Back,
    std::vector<std::unique_ptr<TAppMonitorThread>>& Watches, QProcess& Editor,
    const std::shared_ptr<platform::Clock>& Clock)
{
    const QString localFolder = Core.files.NewTempFolder();
    const QString localPath = localFolder + QStringLiteral("/report.txt");
    ASSERT_NO_FATAL_FAILURE(writeFile(localPath, "as on the server"));
    Editor.start(QStringLiteral("cat"), {});
    ASSERT_TRUE(Editor.waitForStarted());
    TLxBaseTransferItem item;
    item.SourceName = QStringLiteral("report.txt");
    item.SourceFolder = QStringLiteral("/users/alice");
    item.DestName = item.SourceName;
    item.DestFolder = localFolder;
    item.Direction = tdOpen;
    Watches.push_back(std::make_unique<TAppMonitorThread>(item, Clock));
    Watches.back()->Setup(Core, Back, Editor.processId(), localPath, QStringLiteral("/users/alice/report.txt"));
    Watches.back()->start();
    ASSERT_TRUE(processEventsUntil([&] { return Core.files.OpenFileCount == 1; }));
}

} // namespace testsupport
