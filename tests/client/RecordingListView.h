#pragma once

#include "client/FileListing.h"

#include <QStringList>

namespace testsupport {

// The file list's window for the listing tests: a log of what the routines ask of it ("ListEnabled 0", "FocusList",
// "Play a.mp3", "Open a.txt"), and the view on show. Main thread.
class RecordingListView : public client::FileListView
{
public:
    quint8 ShownView() const override { return view; }
    void SetListEnabled(bool Enabled) override
    {
        events.append(QStringLiteral("ListEnabled ") + QString::number(Enabled));
    }
    void FocusList() override { events.append(QStringLiteral("FocusList")); }
    void PlayFiles(const QStringList& Names, const QString&) override
    {
        events.append(QStringLiteral("Play ") + Names.join(QLatin1Char(',')));
    }
    void OpenFile(const TFileFoundData& Entry) override { events.append(QStringLiteral("Open ") + Entry.Name()); }

    quint8 view = 2;
    QStringList events;
};

} // namespace testsupport
