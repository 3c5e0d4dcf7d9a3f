// A drop target in a process of its own, for the drag tests on an X server: a window that takes the local files of a
// drop (its "text/uri-list") and copies them, folders with what they hold, into the folder given. It prints
// "ready <x> <y>" with the screen point of its middle once it is shown, "enter" when a drag with files comes in,
// and "dropped <n>" with the number of entries it copied after a drop; it ends then, with 0 when it copied all it
// was given and something, or ends with 2 after 120 s.
//
// usage: orvan_drop_receiver <folder>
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

#include <cstdio>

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

class Receiver : public QWidget
{
public:
    explicit Receiver(QString Folder)
        : FFolder(std::move(Folder))
    {
        setAcceptDrops(true);
        setWindowTitle(QStringLiteral("Drop receiver"));
    }

protected:
    void dragEnterEvent(QDragEnterEvent* Event) override
    {
        if (!Event->mimeData()->hasUrls())
            return;
        Event->acceptProposedAction();
        say("enter");
    }

    void dropEvent(QDropEvent* Event) override
    {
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
    QString FFolder;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 2)
        return 64;
    Receiver receiver(arguments.at(1));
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
