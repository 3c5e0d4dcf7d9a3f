// A drop target in a process of its own, for the drag tests on an X server: a window that takes the local files of a
// drop (its "text/uri-list") and copies them, folders with what they hold, into the folder given. It prints
// "ready <x> <y>" with the screen point of its middle once it is shown, "enter" when a drag with files comes in,
// and "dropped <n>" with the number of entries it copied after a drop; it ends then, with 0 when it copied all it
// was given and something, or ends with 2 after 120 s.
//
// With --xds it is a target of the X direct-save protocol, as file managers are: it takes only drags that offer the
// direct save, and on the drop it reads the name the source offers, names the file <folder>/<name> (its file URL) on
// the source's window, asks for the direct-save data, prints "saved <name> <answer>" and ends, with 0 when the answer
// is "S".
//
// usage: orvan_drop_receiver <folder> [--xds]
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>

namespace {

void say(const QByteArray& Line)
{
    std::puts(Line.constData());
    std::fflush(stdout);
}

bool copyEntry(const QString& Source, const QString& Target)
{
    const QFileInfo source(Source);
    if (!source.isDir())
        return QFile::copy(Source, Target);
    if (!QDir().mkpath(Target))
        return false;
    const QDir folder(Source);
    for (const QString& name : folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (!copyEntry(folder.filePath(name), Target + QLatin1Char('/') + name))
            return false;
    }
    return true;
}

const char* const kDirectSave = "XdndDirectSave0";

xcb_atom_t atom(xcb_connection_t* Connection, const char* Name)
{
    xcb_intern_atom_reply_t* reply
        = xcb_intern_atom_reply(Connection, xcb_intern_atom(Connection, 0, uint16_t(qstrlen(Name)), Name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

// The drag's source window, where the direct save's property lives: the owner of the XdndSelection.
xcb_window_t sourceWindow(xcb_connection_t* Connection)
{
    xcb_get_selection_owner_reply_t* reply = xcb_get_selection_owner_reply(
        Connection, xcb_get_selection_owner(Connection, atom(Connection, "XdndSelection")), nullptr);
    const xcb_window_t owner = reply ? reply->owner : xcb_window_t(XCB_WINDOW_NONE);
    std::free(reply);
    return owner;
}

class Receiver : public QWidget
{
public:
    Receiver(QString Folder, bool DirectSave)
        : FFolder(std::move(Folder))
        , FDirectSave(DirectSave)
    {
        setAcceptDrops(true);
        setWindowTitle(QStringLiteral("Drop receiver"));
    }

protected:
    void dragEnterEvent(QDragEnterEvent* Event) override
    {
        if (FDirectSave ? !Event->mimeData()->formats().contains(QLatin1String(kDirectSave))
                        : !Event->mimeData()->hasUrls())
            return;
        Event->acceptProposedAction();
        say("enter");
    }

    void dropEvent(QDropEvent* Event) override
    {
        if (FDirectSave) {
            directSave(*Event);
            return;
        }
        // Here the source is asked for the files; it has this long to answer them.
        const QList<QUrl> urls = Event->mimeData()->urls();
        Event->acceptProposedAction();
        int copied = 0;
        for (const QUrl& url : urls) {
            if (url.isLocalFile()
                && copyEntry(url.toLocalFile(), FFolder + QLatin1Char('/') + QFileInfo(url.toLocalFile()).fileName()))
                ++copied;
        }
        say("dropped " + QByteArray::number(copied));
        QCoreApplication::exit(copied > 0 && copied == urls.size() ? 0 : 1);
    }

private:
    void directSave(QDropEvent& Event)
    {
        xcb_connection_t* connection = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
        const xcb_window_t source = sourceWindow(connection);
        const xcb_atom_t property = atom(connection, kDirectSave);
        xcb_get_property_reply_t* reply = xcb_get_property_reply(connection,
            xcb_get_property(connection, 0, source, property, atom(connection, "text/plain"), 0, 1024), nullptr);
        const QString name = reply ? QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(reply)),
                                 xcb_get_property_value_length(reply))
                                   : QString();
        std::free(reply);
        if (name.isEmpty() || name.contains(QLatin1Char('/'))) {
            say("saved - no name");
            QCoreApplication::exit(1);
            return;
        }
        const QByteArray target = QUrl::fromLocalFile(FFolder + QLatin1Char('/') + name).toEncoded();
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, source, property, atom(connection, "text/plain"), 8,
            uint32_t(target.size()), target.constData());
        xcb_flush(connection);
        const QByteArray answer = Event.mimeData()->data(QLatin1String(kDirectSave));
        Event.acceptProposedAction();
        say("saved " + name.toUtf8() + ' ' + answer);
        QCoreApplication::exit(answer == "S" ? 0 : 1);
    }

    QString FFolder;
    bool FDirectSave;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const bool directSave = arguments.size() == 3 && arguments.at(2) == QLatin1String("--xds");
    if (arguments.size() != 2 && !directSave)
        return 64;
    Receiver receiver(arguments.at(1), directSave);
    receiver.setGeometry(640, 120, 300, 300);
    receiver.show();
    QTimer exposed;
    QObject::connect(&exposed, &QTimer::timeout, [&] {
        if (!receiver.windowHandle() || !receiver.windowHandle()->isExposed())
            return;
        exposed.stop();
        const QPoint middle = receiver.mapToGlobal(receiver.rect().center());
        say("ready " + QByteArray::number(middle.x()) + ' ' + QByteArray::number(middle.y()));
    });
    exposed.start(20);
    QTimer::singleShot(120000, [] { QCoreApplication::exit(2); });
    return QApplication::exec();
}
