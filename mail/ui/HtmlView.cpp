#include "mail/ui/HtmlView.h"

#include <QAbstractTextDocumentLayout>
#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextLayout>

#include <algorithm>

namespace mail {

namespace {

// The image handler of the text layout reads a picture from the disk when the document answers a null one; every
// picture the view has not got is this transparent pixel instead.
QImage emptyPicture()
{
    static const QImage Empty = [] {
        QImage Image(1, 1, QImage::Format_ARGB32);
        Image.fill(Qt::transparent);
        return Image;
    }();
    return Empty;
}

// How far inside a page's edges a line must reach to be printed on it.
constexpr qreal EdgeMargin = 0.5;

QImage decodedPicture(const QByteArray& Bytes)
{
    const QImage Picture = QImage::fromData(Bytes);
    return Picture.isNull() ? emptyPicture() : Picture;
}

// Mail written on Windows names its fonts; the parser's own fixed-pitch tags ask for "Courier New" too.
void substituteWindowsFonts()
{
    static const bool Done = [] {
        QFont::insertSubstitution(QStringLiteral("Times New Roman"), HtmlView::SerifFamily());
        QFont::insertSubstitution(QStringLiteral("Courier New"), HtmlView::MonospaceFamily());
        return true;
    }();
    Q_UNUSED(Done);
}

// Counts the view busy for as long as it lives.
class BusyScope
{
public:
    explicit BusyScope(int& Busy)
        : m_busy(Busy)
    {
        ++m_busy;
    }
    ~BusyScope() { --m_busy; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    int& m_busy;
};

} // namespace

// QTextDocument's own loadResource reads a file named by any address its owner leaves unanswered; this document
// asks the view and nothing else, and without a view answers empty pictures.
class HtmlView::Document : public QTextDocument
{
public:
    explicit Document(HtmlView* View, QObject* parent)
        : QTextDocument(parent)
        , m_view(View)
    {
    }

protected:
    QVariant loadResource(int type, const QUrl& name) override
    {
        if (m_view)
            return m_view->loadResource(type, name);
        return type == QTextDocument::ImageResource ? QVariant(emptyPicture()) : QVariant();
    }

private:
    HtmlView* m_view;
};

HtmlView::HtmlView(QWidget* parent)
    : QTextBrowser(parent)
{
    substituteWindowsFonts();
    setDocument(new Document(this, this));
    QFont Body = document()->defaultFont();
    Body.setFamilies({ SerifFamily() });
    document()->setDefaultFont(Body);
    QPalette White = palette();
    White.setColor(QPalette::Base, Qt::white);
    White.setColor(QPalette::Text, Qt::black);
    setPalette(White);
    setOpenLinks(false);
    setOpenExternalLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& Url) { emit HotSpotClicked(Url.toString()); });
    connect(this, &QTextBrowser::highlighted, this, [this](const QUrl& Url) { emit HotSpotCovered(Url.toString()); });
}

HtmlView::~HtmlView() = default;

void HtmlView::SetPictureResolver(PictureResolver Resolver)
{
    m_resolver = std::move(Resolver);
}

void HtmlView::LoadHtml(const QString& Html)
{
    const BusyScope Loading(m_busy);
    m_answers.clear();
    m_pending.clear();
    document()->clear();
    setHtml(Html);
}

void HtmlView::Clear()
{
    LoadHtml(QString());
}

bool HtmlView::InsertPicture(const QString& Address, const QByteArray& Bytes)
{
    if (IsBusy())
        return false;
    if (!m_pending.remove(Address))
        return true;
    m_answers.insert(Address, decodedPicture(Bytes));
    relayout(Address);
    return true;
}

QStringList HtmlView::PendingPictures() const
{
    return QStringList(m_pending.cbegin(), m_pending.cend());
}

bool HtmlView::HasSelection() const
{
    return textCursor().hasSelection();
}

bool HtmlView::Print(QPrinter& Printer, const QString& HeaderHtml)
{
    if (Printer.printRange() == QPrinter::Selection)
        return true;
    const BusyScope Printing(m_busy);
    return printPages(Printer, HeaderHtml);
}

// The body is laid out again at the page's width, on a copy, so the view keeps its own layout; pages break below a
// line, never through one, and the first page is shorter by the header block.
bool HtmlView::printPages(QPrinter& Printer, const QString& HeaderHtml)
{
    const qreal Scale = qreal(Printer.logicalDpiY()) / logicalDpiY();
    const qreal PageWidth = Printer.width() / Scale;
    const qreal PageHeight = Printer.height() / Scale;

    Document Body(this, nullptr);
    Body.setDefaultFont(document()->defaultFont());
    Body.setDefaultStyleSheet(document()->defaultStyleSheet());
    Body.setDocumentMargin(document()->documentMargin());
    QTextCursor(&Body).insertFragment(QTextDocumentFragment(document()));
    Body.setTextWidth(PageWidth);

    Document Header(nullptr, nullptr);
    Header.setDefaultFont(document()->defaultFont());
    Header.setHtml(HeaderHtml);
    Header.setTextWidth(PageWidth);
    const qreal HeaderHeight = std::min(Header.size().height(), PageHeight / 2);

    const QList<qreal> Breaks = lineBottoms(Body);
    QList<std::pair<qreal, qreal>> Pages;
    const qreal BodyHeight = Body.size().height();
    for (qreal Top = 0; Pages.isEmpty() || (!Breaks.isEmpty() && Breaks.constLast() > Top);) {
        const qreal Room = PageHeight - (Pages.isEmpty() ? HeaderHeight : 0);
        qreal Bottom = Top + Room;
        const auto Fitting = std::upper_bound(Breaks.cbegin(), Breaks.cend(), Bottom);
        if (Fitting != Breaks.cbegin() && *std::prev(Fitting) > Top)
            Bottom = *std::prev(Fitting);
        Pages.append({ Top, std::min(Bottom, BodyHeight) });
        Top = Bottom;
    }

    const int First = Printer.fromPage() > 0 ? Printer.fromPage() : 1;
    const int Last = Printer.toPage() > 0 ? std::min<int>(Printer.toPage(), Pages.size()) : Pages.size();
    if (First > Last)
        return true;
    QPainter Painter;
    if (!Painter.begin(&Printer))
        return false;
    for (int Page = First; Page <= Last; ++Page) {
        if (Page > First && !Printer.newPage())
            return false;
        const auto [Top, Bottom] = Pages.at(Page - 1);
        Painter.save();
        Painter.scale(Scale, Scale);
        if (Page == 1) {
            Header.drawContents(&Painter, QRectF(0, 0, PageWidth, HeaderHeight));
            Painter.translate(0, HeaderHeight);
        }
        Painter.translate(0, -Top);
        Painter.setClipRect(QRectF(0, Top, PageWidth, Bottom - Top));
        // A line that merely touches the page's edge belongs to the neighbouring page: drawn here too, its text
        // would be in the printed file twice, though hidden by the clip.
        QAbstractTextDocumentLayout::PaintContext Context;
        Context.clip = QRectF(0, Top + EdgeMargin, PageWidth, Bottom - Top - 2 * EdgeMargin);
        Context.palette.setColor(QPalette::Text, Qt::black);
        Body.documentLayout()->draw(&Painter, Context);
        Painter.restore();
    }
    return Painter.end();
}

QList<qreal> HtmlView::lineBottoms(QTextDocument& Body)
{
    QList<qreal> Bottoms;
    QAbstractTextDocumentLayout* Layout = Body.documentLayout();
    for (QTextBlock Block = Body.begin(); Block.isValid(); Block = Block.next()) {
        const qreal BlockTop = Layout->blockBoundingRect(Block).top();
        const QTextLayout* Lines = Block.layout();
        for (int Line = 0; Line < Lines->lineCount(); ++Line)
            Bottoms.append(BlockTop + Lines->lineAt(Line).rect().bottom());
    }
    std::sort(Bottoms.begin(), Bottoms.end());
    return Bottoms;
}

QString HtmlView::SerifFamily()
{
    static const QString Family = QFontInfo(QFont(QStringLiteral("serif"))).family();
    return Family;
}

QString HtmlView::MonospaceFamily()
{
    static const QString Family = QFontInfo(QFont(QStringLiteral("monospace"))).family();
    return Family;
}

QVariant HtmlView::loadResource(int type, const QUrl& name)
{
    const QString Address = name.toString();
    const auto Known = m_answers.constFind(Address);
    if (Known != m_answers.cend())
        return *Known;
    m_requestLog.append(Address);
    QVariant Answer;
    if (type == QTextDocument::ImageResource) {
        Answer = emptyPicture();
        if (m_resolver) {
            const PictureAnswer Given = [&] {
                const BusyScope Asking(m_busy);
                return m_resolver(Address);
            }();
            if (Given.Kind == PictureAnswer::State::Ready)
                Answer = decodedPicture(Given.Bytes);
            else if (Given.Kind == PictureAnswer::State::Pending)
                m_pending.insert(Address);
        }
    }
    m_answers.insert(Address, Answer);
    return Answer;
}

// Only the blocks showing the picture are laid out again: a large body would otherwise be laid out whole for each
// picture that arrives.
void HtmlView::relayout(const QString& Address)
{
    const BusyScope LayingOut(m_busy);
    for (QTextBlock Block = document()->begin(); Block.isValid(); Block = Block.next())
        for (auto Piece = Block.begin(); !Piece.atEnd(); ++Piece) {
            const QTextFragment Fragment = Piece.fragment();
            const QTextCharFormat Format = Fragment.charFormat();
            if (Format.isImageFormat() && QUrl(Format.toImageFormat().name()).toString() == Address)
                document()->markContentsDirty(Fragment.position(), Fragment.length());
        }
}

} // namespace mail
