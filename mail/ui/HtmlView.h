#pragma once

#include <QHash>
#include <QSet>
#include <QStringList>
#include <QTextBrowser>

#include <functional>

class QPrinter;

namespace mail {

// What the owner of a view answers for a picture address.
struct PictureAnswer
{
    enum class State {
        None, // nothing: the picture stays empty and is not asked for again
        Ready, // the picture's bytes, here
        Pending, // the bytes come later through HtmlView::InsertPicture
    };
    State Kind = State::None;
    QByteArray Bytes;

    static PictureAnswer Nothing() { return {}; }
    static PictureAnswer Picture(QByteArray Bytes) { return { State::Ready, std::move(Bytes) }; }
    static PictureAnswer Later() { return { State::Pending, {} }; }
};

// Asked once per picture address of a loaded body, on the main thread, while the view lays the body out. The address
// is the picture's source read as a URL (its scheme in lower case: "CID:x" is asked as "cid:x").
using PictureResolver = std::function<PictureAnswer(const QString& Address)>;

// The body of a mail message shown as HTML. The view loads nothing by itself: no file, no network, no script, no
// style sheet; a picture is what the owner's resolver answers, asked once per address even though the layout asks
// again at every relayout. A picture may stay pending and be filled in later (InsertPicture), after which the body
// is laid out again. Links are not followed: a click and the pointer over a link are only reported.
// Main thread only.
class HtmlView : public QTextBrowser
{
    Q_OBJECT

public:
    explicit HtmlView(QWidget* parent = nullptr);
    ~HtmlView() override;

    void SetPictureResolver(PictureResolver Resolver);

    // Shows Html as the body; every picture address is asked of the resolver again. An empty text clears the view.
    void LoadHtml(const QString& Html);
    void Clear();

    // Fills in the picture of a pending address (empty or unreadable bytes leave it empty for good). False while
    // the view is busy loading or laying out its body, so that the caller tries again later; true otherwise, also
    // when the address is not pending (any more).
    bool InsertPicture(const QString& Address, const QByteArray& Bytes);
    bool IsBusy() const { return m_busy > 0; }
    // The addresses still waiting for InsertPicture.
    QStringList PendingPictures() const;

    // Every address the body asked for since the view was made, once per address and load, in order; pictures
    // went to the resolver, anything else was refused.
    QStringList RequestLog() const { return m_requestLog; }

    bool HasSelection() const;

    // Prints the body on Printer's pages, only the first page carrying HeaderHtml above it. Honours the printer's
    // page range; a "selection" range prints nothing. False when the printer could not be started.
    bool Print(QPrinter& Printer, const QString& HeaderHtml);

    // The families that stand for "Times New Roman" and "Courier New"; the body's default is the serif one.
    static QString SerifFamily();
    static QString MonospaceFamily();

    QVariant loadResource(int type, const QUrl& name) override;

signals:
    // A link was clicked; the view does not follow it.
    void HotSpotClicked(const QString& Address);
    // The pointer moved onto a link, or off it (an empty address).
    void HotSpotCovered(const QString& Address);

private:
    class Document;

    void relayout(const QString& Address);
    bool printPages(QPrinter& Printer, const QString& HeaderHtml);
    static QList<qreal> lineBottoms(QTextDocument& Body);

    PictureResolver m_resolver;
    // Per load: the answer already given for each address asked.
    QHash<QString, QVariant> m_answers;
    QSet<QString> m_pending;
    QStringList m_requestLog;
    int m_busy = 0;
};

} // namespace mail
