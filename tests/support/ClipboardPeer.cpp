// Another client window in a process of its own, for the clipboard tests on an X server: it puts the text given
// on the clipboard under the copy format as its window, prints its owner id, and waits for the message that its
// entries were pasted elsewhere; it prints "2025" and ends then, or ends with 2 after 60 s.
//
// usage: orvan_clipboard_peer <temp folder> <copy text>
#include "platform/clipboard/ClipboardData.h"
#include "platform/clipboard/ClipboardOwner.h"
#include "platform/clipboard/ui/SystemClipboard.h"

#include <QGuiApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 3)
        return 64;
    platform::clipboard::SystemClipboard clipboard;
    platform::clipboard::ClipboardOwner owner(clipboard, arguments.at(1));
    if (!owner.channelOpen())
        return 1;
    QObject::connect(&owner, &platform::clipboard::ClipboardOwner::cutPasted, [] {
        std::puts("2025");
        std::fflush(stdout);
        QCoreApplication::exit(0);
    });
    QTimer::singleShot(60000, [] { QCoreApplication::exit(2); });
    owner.setFormatText(platform::clipboard::copyFormat(), arguments.at(2));
    std::puts(qPrintable(owner.id()));
    std::fflush(stdout);
    return QCoreApplication::exec();
}
