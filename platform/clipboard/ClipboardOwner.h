#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

namespace platform::clipboard {

class Clipboard;

// A main window's part in the clipboard: its owner id, written beside every format it puts on the clipboard, and
// the channel on which a window that pasted this window's cut entries tells it so (the message "2025").
//
// The channel is a local socket named by the id in the temp folder given, which must exist; a path too long for a
// socket, or a folder that cannot hold one, leaves the channel off (traced), and the window then never hears of
// pastes elsewhere. Main thread only: cutPasted() comes
// on the thread that made the object. The socket goes with the object.
class ClipboardOwner : public QObject
{
    Q_OBJECT

public:
    ClipboardOwner(Clipboard& clipboard, const QString& tempFolder, QObject* parent = nullptr);
    ~ClipboardOwner() override;

    // This window's owner id (16 hexadecimal characters, new for every object).
    QString id() const;
    // Whether this window wrote what the clipboard holds.
    bool ownsClipboard() const;
    // Puts Text on the clipboard under the registered format Name, as written by this window.
    void setFormatText(const QString& name, const QString& text);
    // Whether the channel listens.
    bool channelOpen() const;

    // Tells the window whose owner id is Owner that its cut entries were pasted elsewhere. Returns whether the
    // message was handed to its channel; an id of any other form, a window that is gone or whose channel is off
    // are no error for the paste and only traced. Blocks for at most a second.
    static bool notifyOwner(const QString& tempFolder, const QString& owner);

signals:
    // Another window pasted the entries this window cut.
    void cutPasted();

private:
    void takeConnection();

    Clipboard& m_clipboard;
    QString m_id;
    QLocalServer* m_server = nullptr;
};

} // namespace platform::clipboard
