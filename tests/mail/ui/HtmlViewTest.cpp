// The mail body view: pictures only from its owner, pending pictures filled in later, links reported, printing.
#include "mail/ui/HtmlView.h"
#include "mail/ReadCore.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFontInfo>
#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>

#include <gtest/gtest.h>

namespace {

using mail::HtmlView;
using mail::PictureAnswer;

// PNG is lossless and RGB32 has no transparency, so the colour comes back exactly and pixelsOf can
// look for it by equality.
QByteArray pngOf(const QSize& Size, QColor Colour)
{
    QImage Image(Size, QImage::Format_RGB32);
    Image.fill(Colour);
    QByteArray Bytes;
    QBuffer Buffer(&Bytes);
    Buffer.open(QIODevice::WriteOnly);
    Image.save(&Buffer, "PNG");
    return Bytes;
}

// Renders the widget off screen and counts exact matches. Blended edge pixels do not count, and a
// scaled display yields more pixels than the widget's logical size.
int pixelsOf(QWidget& View, QColor Colour)
{
    const QImage Shot = View.grab().toImage();
    int Count = 0;
    for (int Y = 0; Y < Shot.height(); ++Y)
        for (int X = 0; X < Shot.width(); ++X)
            Count += Shot.pixelColor(X, Y) == Colour;
    return Count;
}

// The assertions need a void function and leave just this helper: the calling test is marked
// failed but runs on.
void saveScreenshot(QWidget& Window, const char* Name)
{
    const QString Shots = QStringLiteral(ORVAN_TEST_SCREENSHOT_FOLDER);
    ASSERT_TRUE(QDir().mkpath(Shots));
    ASSERT_TRUE(Window.grab().save(Shots + QLatin1Char('/') + QLatin1String(Name)));
}

TEST(HtmlView, DrawsTheCidPictureTheResolverGives)
{
    HtmlView View;
    View.resize(400, 300);
    View.SetPictureResolver([](const QString& Address) {
        return Address == QLatin1String("cid:red@x") ? PictureAnswer::Picture(pngOf({ 60, 40 }, Qt::red))
                                                     : PictureAnswer::Nothing();
    });
    View.LoadHtml(QStringLiteral("<p>A picture from the message: <img src=\"cid:red@x\"></p>"
                                 "<p>and <b>some</b> <font face=\"Courier New\">text</font>.</p>"));
    // The whole picture is 60 * 40 = 2400 pixels, so a cropped or shrunken one falls short. A
    // scaled display may give more, hence no exact count.
    EXPECT_GE(pixelsOf(View, Qt::red), 60 * 40);
    saveScreenshot(View, "html_view_cid.png");
}

TEST(HtmlView, APendingPictureFilledInLaterGrowsTheView)
{
    const QString Address = QStringLiteral("http://pictures.example/tall.png");
    HtmlView View;
    View.resize(400, 300);
    View.SetPictureResolver([](const QString&) { return PictureAnswer::Later(); });
    View.LoadHtml(QStringLiteral("<p>before</p><img src=\"%1\"><p>after</p>").arg(Address));
    EXPECT_EQ(View.PendingPictures(), QStringList { Address });
    const qreal Before = View.document()->size().height();

    // An address the page does not contain is accepted too, but it must leave the pending list as
    // it was.
    EXPECT_TRUE(View.InsertPicture(QStringLiteral("http://pictures.example/other.png"), pngOf({ 10, 10 }, Qt::red)));
    EXPECT_EQ(View.PendingPictures(), QStringList { Address });

    ASSERT_TRUE(View.InsertPicture(Address, pngOf({ 50, 400 }, Qt::blue)));
    EXPECT_TRUE(View.PendingPictures().isEmpty());
    // The picture is 400 high. Asking for 350 more leaves 50 for the room the empty placeholder
    // already took.
    EXPECT_GE(View.document()->size().height(), Before + 350);
    // The view is 300 high, so the 400 high picture cannot be seen whole. The bound is 50 * 200 =
    // 10000 pixels, half of its 20000.
    EXPECT_GT(pixelsOf(View, Qt::blue), 50 * 200);
}

// No bytes and bytes that are no image both count as a final answer: the insert returns true, the
// address stops being pending and the layout grows by one pixel at most.
TEST(HtmlView, AnEmptyOrBrokenPictureStaysEmptyAndIsNoLongerPending)
{
    HtmlView View;
    View.SetPictureResolver([](const QString&) { return PictureAnswer::Later(); });
    View.LoadHtml(QStringLiteral("<img src=\"http://a/1.png\"><img src=\"http://a/2.png\">"));
    const qreal Before = View.document()->size().height();
    EXPECT_TRUE(View.InsertPicture(QStringLiteral("http://a/1.png"), QByteArray()));
    EXPECT_TRUE(View.InsertPicture(QStringLiteral("http://a/2.png"), QByteArrayLiteral("<html>not found</html>")));
    EXPECT_TRUE(View.PendingPictures().isEmpty());
    EXPECT_LE(View.document()->size().height(), Before + 1);
}

TEST(HtmlView, AsksOncePerAddressAcrossRelayoutsAndAgainAfterALoad)
{
    HtmlView View;
    View.resize(300, 200);
    QStringList Asked;
    View.SetPictureResolver([&](const QString& Address) {
        Asked << Address;
        return Address.startsWith(QLatin1String("cid:")) ? PictureAnswer::Picture(pngOf({ 20, 20 }, Qt::green))
                                                         : PictureAnswer::Later();
    });
    const QString Html = QStringLiteral("<img src=\"cid:a\"><p>text</p><img src=\"cid:a\"><img src=\"http://h/b.png\">"
                                        "<table><tr><td><img src=\"http://h/b.png\"></td></tr></table>");
    View.LoadHtml(Html);
    // Each width forces a new layout and each grab a new paint, both occasions on which the
    // document could ask for its pictures again.
    for (int Width : { 120, 500, 80, 300 }) {
        View.resize(Width, 200);
        View.grab();
    }
    // Filling in a picture changes the layout as well, and that must not lead to another question
    // either.
    ASSERT_TRUE(View.InsertPicture(QStringLiteral("http://h/b.png"), pngOf({ 30, 30 }, Qt::blue)));
    View.grab();
    // Four image tags share two addresses, so two questions are expected, in the order the
    // addresses first appear.
    const QStringList Once { QStringLiteral("cid:a"), QStringLiteral("http://h/b.png") };
    EXPECT_EQ(Asked, Once);
    EXPECT_EQ(View.RequestLog(), Once);

    View.LoadHtml(Html);
    View.grab();
    // The second load asks for both again, giving four entries. The picture inserted before is not
    // carried over, so its address is pending once more.
    EXPECT_EQ(Asked, Once + Once);
    EXPECT_EQ(View.PendingPictures(), QStringList { QStringLiteral("http://h/b.png") });
}

// Every address here names something the view could reach by itself; the resolver refuses them all, so nothing at
// all may show: not the green picture on the disk, not the style sheet beside it that would paint the text green.
TEST(HtmlView, LoadsNothingTheResolverRefuses)
{
    QTemporaryDir Folder;
    ASSERT_TRUE(Folder.isValid());
    const QString Picture = Folder.filePath(QStringLiteral("green.png"));
    {
        // The inner scope closes the file, so its bytes are on disk before the view could try to
        // read them.
        QFile File(Picture);
        ASSERT_TRUE(File.open(QIODevice::WriteOnly));
        File.write(pngOf({ 40, 40 }, Qt::green));
    }
    const QString Sheet = Folder.filePath(QStringLiteral("green.css"));
    {
        QFile File(Sheet);
        ASSERT_TRUE(File.open(QIODevice::WriteOnly));
        File.write("p { color: #00ff00; background-color: #00ff00 }");
    }
    // Seven ways to name a picture: a web address, two spellings of a system file, and the green
    // picture as file URL, absolute path, relative name and inline data.
    const QStringList Refused {
        QStringLiteral("https://pictures.example/p.png"),
        QStringLiteral("file:///etc/hosts"),
        QStringLiteral("/etc/hosts"),
        QUrl::fromLocalFile(Picture).toString(),
        Picture,
        QStringLiteral("green.png"),
        QStringLiteral("data:image/png;base64,") + QString::fromLatin1(pngOf({ 40, 40 }, Qt::green).toBase64()),
    };
    QString Html = QStringLiteral("<html><head><link rel=\"stylesheet\" type=\"text/css\" href=\"%1\"></head><body>"
                                  "<p>SOME TEXT THAT MUST STAY BLACK</p>")
                       .arg(Sheet);
    for (const QString& Address : Refused)
        Html += QStringLiteral("<img src=\"%1\" width=\"40\" height=\"40\">").arg(Address);
    Html += QStringLiteral("</body></html>");

    HtmlView View;
    View.resize(600, 400);
    QStringList Asked;
    View.SetPictureResolver([&](const QString& Address) {
        Asked << Address;
        return PictureAnswer::Nothing();
    });
    // A relative name would be found in the working folder.
    const QString Previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(Folder.path()));
    View.LoadHtml(Html);
    // Counted while the working folder is still the temporary one, since painting might load a
    // picture too. The folder belongs to the whole process, so it is put back before the checks.
    const int Green = pixelsOf(View, Qt::green);
    QDir::setCurrent(Previous);

    EXPECT_EQ(Green, 0);
    EXPECT_EQ(Asked.size(), Refused.size());
    // Seven pictures plus the style sheet make eight logged requests, while the resolver heard of
    // seven: the sheet is refused without asking it.
    EXPECT_EQ(View.RequestLog().size(), Refused.size() + 1) << View.RequestLog().join(QLatin1Char('\n')).toStdString();
    // A refusal is final, unlike the answer Later, so nothing is left to wait for.
    EXPECT_TRUE(View.PendingPictures().isEmpty());
}

// The resolver is called from inside LoadHtml, so an insert made there would change the document
// in the middle of its layout. The view answers false, keeps the address pending and takes the
// same picture once the load is over.
TEST(HtmlView, RefusesInsertingWhileItLaysOutAndAcceptsAfterwards)
{
    HtmlView View;
    QList<bool> DuringLayout;
    View.SetPictureResolver([&](const QString& Address) {
        if (Address == QLatin1String("cid:second"))
            DuringLayout << View.InsertPicture(QStringLiteral("http://h/first.png"), pngOf({ 10, 10 }, Qt::red));
        return Address.startsWith(QLatin1String("http")) ? PictureAnswer::Later() : PictureAnswer::Nothing();
    });
    // The order matters: first.png has been asked for by the time cid:second makes the resolver
    // try to insert it.
    View.LoadHtml(QStringLiteral("<img src=\"http://h/first.png\"><img src=\"cid:second\">"));
    EXPECT_EQ(DuringLayout, QList<bool> { false });
    EXPECT_EQ(View.PendingPictures(), QStringList { QStringLiteral("http://h/first.png") });
    EXPECT_FALSE(View.IsBusy());
    EXPECT_TRUE(View.InsertPicture(QStringLiteral("http://h/first.png"), pngOf({ 10, 10 }, Qt::red)));
    EXPECT_TRUE(View.PendingPictures().isEmpty());
}

// Gives a point in viewport coordinates, which is why the mouse events go to the viewport. The
// text must occur in the document. A match from 0 to 5 gives position 2, well inside the word.
QPoint centreOfText(HtmlView& View, const QString& Text)
{
    const QTextCursor Found = View.document()->find(Text);
    QTextCursor Middle(View.document());
    Middle.setPosition((Found.selectionStart() + Found.selectionEnd()) / 2);
    return View.cursorRect(Middle).center();
}

TEST(HtmlView, ReportsClicksAndThePointerOnLinksWithoutFollowingThem)
{
    HtmlView View;
    View.resize(500, 300);
    View.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&View));
    View.LoadHtml(QStringLiteral("<p><a href=\"mailto:ann@example.org\">WRITE</a></p><p>plain words here</p>"
                                 "<p><a href=\"file:///etc/passwd\">LOCAL</a></p>"));
    // Kept to compare at the end: a view that followed a link would have replaced its document.
    const QString Shown = View.toHtml();
    QSignalSpy Clicked(&View, &HtmlView::HotSpotClicked);
    QSignalSpy Covered(&View, &HtmlView::HotSpotCovered);

    QTest::mouseMove(View.viewport(), centreOfText(View, QStringLiteral("WRITE")));
    QTest::mouseMove(View.viewport(), centreOfText(View, QStringLiteral("words")));
    QTest::mouseClick(View.viewport(), Qt::LeftButton, {}, centreOfText(View, QStringLiteral("WRITE")));
    QTest::mouseClick(View.viewport(), Qt::LeftButton, {}, centreOfText(View, QStringLiteral("LOCAL")));
    QTest::mouseClick(View.viewport(), Qt::LeftButton, {}, centreOfText(View, QStringLiteral("words")));

    // The first two reports come from the two moves: onto WRITE, then off it, which reports an
    // empty address. The clicks move the pointer again and may add more, so the count is a lower
    // bound.
    ASSERT_GE(Covered.size(), 2);
    EXPECT_EQ(Covered.at(0).at(0).toString(), QStringLiteral("mailto:ann@example.org"));
    EXPECT_EQ(Covered.at(1).at(0).toString(), QString());
    // Three clicks, but the one on plain words reports nothing. The file link is reported like the
    // mail link, and what to do with it is left to the receiver.
    ASSERT_EQ(Clicked.size(), 2);
    EXPECT_EQ(Clicked.at(0).at(0).toString(), QStringLiteral("mailto:ann@example.org"));
    EXPECT_EQ(Clicked.at(1).at(0).toString(), QStringLiteral("file:///etc/passwd"));
    EXPECT_EQ(View.toHtml(), Shown);
}

TEST(HtmlView, CopiesTheSelectionAndSelectsAll)
{
    HtmlView View;
    View.LoadHtml(QStringLiteral("<p>first line</p><p>second line</p>"));
    EXPECT_FALSE(View.HasSelection());
    View.selectAll();
    ASSERT_TRUE(View.HasSelection());
    View.copy();
    // The paragraph break reaches the clipboard as one newline, with none after the last
    // paragraph.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("first line\nsecond line"));
}

TEST(HtmlView, WindowsFontsBecomeTheSerifAndMonospaceFamilies)
{
    HtmlView View;
    View.LoadHtml(QStringLiteral("<p>plain</p><p><font face=\"Times New Roman\">times</font></p>"
                                 "<p><font face=\"Courier New\">courier</font></p><pre>pre</pre><tt>tt</tt>"));
    // QFontInfo names the family really used for drawing, not the one requested. The search stops
    // at the first match, so none of the five words may occur inside an earlier one.
    const auto familyOf = [&](const QString& Text) {
        QTextCursor Found = View.document()->find(Text);
        return QFontInfo(Found.charFormat().font()).family();
    };
    const QString Serif = HtmlView::SerifFamily();
    const QString Mono = HtmlView::MonospaceFamily();
    // Were both families the same, the checks below could not tell a serif font from a monospace
    // one.
    EXPECT_NE(Serif, Mono);
    EXPECT_EQ(familyOf(QStringLiteral("plain")), Serif);
    EXPECT_EQ(familyOf(QStringLiteral("times")), Serif);
    EXPECT_EQ(familyOf(QStringLiteral("courier")), Mono);
    EXPECT_EQ(familyOf(QStringLiteral("pre")), Mono);
    EXPECT_EQ(familyOf(QStringLiteral("tt")), Mono);
}

// The printed pages as text, read back with pdftotext; a missing tool fails the test.
QStringList pagesOf(const QString& Pdf, int Count)
{
    // Runs the tool once per page, with the same first and last page, and "-" sends the text to
    // standard output. Page 1 ends up at index 0.
    QStringList Pages;
    for (int Page = 1; Page <= Count; ++Page) {
        QProcess Tool;
        Tool.start(QStringLiteral("pdftotext"),
            { QStringLiteral("-f"), QString::number(Page), QStringLiteral("-l"), QString::number(Page),
                QStringLiteral("-layout"), Pdf, QStringLiteral("-") });
        EXPECT_TRUE(Tool.waitForFinished(60000)) << "pdftotext did not run";
        EXPECT_EQ(Tool.exitCode(), 0) << Tool.readAllStandardError().toStdString();
        Pages << QString::fromUtf8(Tool.readAllStandardOutput());
    }
    return Pages;
}

// Reads the number after "Pages:" in the tool's output. Without such a line the result is -1,
// which no expected count matches.
int pageCountOf(const QString& Pdf)
{
    QProcess Tool;
    Tool.start(QStringLiteral("pdfinfo"), { Pdf });
    EXPECT_TRUE(Tool.waitForFinished(60000)) << "pdfinfo did not run";
    const QRegularExpressionMatch Pages
        = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(QString::fromUtf8(Tool.readAllStandardOutput()));
    return Pages.hasMatch() ? Pages.captured(1).toInt() : -1;
}

class HtmlViewPrinting : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Folder.isValid());
        View.SetPictureResolver([](const QString&) { return PictureAnswer::Picture(pngOf({ 120, 30 }, Qt::red)); });
        QString Html = QStringLiteral("<h3>A long message</h3><img src=\"cid:logo\">");
        for (int Line = 1; Line <= 45; ++Line)
            Html += QStringLiteral("<p>Body line %1 of the message</p>").arg(Line, 3, 10, QLatin1Char('0'));
        View.LoadHtml(Html);
    }
    // Prints to a PDF and returns its path. The arguments go into the file name so that different
    // prints in one test stay apart: print(2, 2) writes printed-2-2-0.pdf. From and To both 0 set
    // no page limits.
    QString print(int From, int To, QPrinter::PrintRange Range = QPrinter::AllPages)
    {
        const QString Pdf = Folder.filePath(QStringLiteral("printed-%1-%2-%3.pdf").arg(From).arg(To).arg(int(Range)));
        QPrinter Printer(QPrinter::HighResolution);
        Printer.setOutputFormat(QPrinter::PdfFormat);
        Printer.setOutputFileName(Pdf);
        Printer.setPageSize(QPageSize(QPageSize::A4));
        Printer.setPrintRange(Range);
        Printer.setFromTo(From, To);
        EXPECT_TRUE(View.Print(Printer,
            mail::PrintHeaderHtml(QStringLiteral("Ann Sender <ann@example.org>"), QStringLiteral("Quarterly numbers"),
                QStringLiteral("Friday, 11 December 2026 10:15"))));
        return Pdf;
    }

    QTemporaryDir Folder;
    HtmlView View;
};

TEST_F(HtmlViewPrinting, OnlyTheFirstPageCarriesTheHeaderAndNoLineIsCutOrLost)
{
    const QString Pdf = print(0, 0);
    // Fatal on a mismatch, because the checks below index the second page.
    ASSERT_EQ(pageCountOf(Pdf), 2);
    const QStringList Pages = pagesOf(Pdf, 2);
    for (const QString& Header :
        { QStringLiteral("From:"), QStringLiteral("Ann Sender <ann@example.org>"), QStringLiteral("Subject:"),
            QStringLiteral("Quarterly numbers"), QStringLiteral("Date:"), QStringLiteral("11 December 2026") }) {
        EXPECT_TRUE(Pages.at(0).contains(Header)) << Header.toStdString();
        EXPECT_FALSE(Pages.at(1).contains(Header)) << Header.toStdString();
    }
    EXPECT_LT(Pages.at(0).indexOf(QStringLiteral("Date:")), Pages.at(0).indexOf(QStringLiteral("A long message")));

    // Text clipped at a page's edge is still in the PDF: a line cut by a page break would show on both pages.
    const QRegularExpression BodyLine(QStringLiteral("Body line (\\d+)"));
    // Collected page by page in reading order. Comparing with 1 to 45 catches a lost, a repeated
    // and a misplaced line in one check.
    QList<int> Printed;
    for (const QString& Page : Pages)
        for (const QRegularExpressionMatch& Line : BodyLine.globalMatch(Page))
            Printed << Line.captured(1).toInt();
    QList<int> Expected;
    for (int Line = 1; Line <= 45; ++Line)
        Expected << Line;
    EXPECT_EQ(Printed, Expected);
    EXPECT_TRUE(Pages.at(1).contains(QStringLiteral("Body line 045")));
    // The printed copy of the body takes the pictures the view already has.
    EXPECT_EQ(View.RequestLog(), QStringList { QStringLiteral("cid:logo") });

    const QString Shots = QStringLiteral(ORVAN_TEST_SCREENSHOT_FOLDER);
    ASSERT_TRUE(QDir().mkpath(Shots));
    // Renders the pages as small images for a person to look at. The test itself checks just that
    // the tool ran and succeeded.
    QProcess Render;
    Render.start(QStringLiteral("pdftoppm"),
        { QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("50"), Pdf,
            Shots + QStringLiteral("/html_view_print") });
    ASSERT_TRUE(Render.waitForFinished(60000)) << "pdftoppm did not run";
    EXPECT_EQ(Render.exitCode(), 0);
}

TEST_F(HtmlViewPrinting, APageRangePrintsThoseCountedPagesAndASelectionPrintsNothing)
{
    // Pages are counted as in the full print: page 2 comes out as the sole page of this file, yet
    // without the header, which belongs to page 1 of the message.
    const QString Second = print(2, 2);
    ASSERT_EQ(pageCountOf(Second), 1);
    const QString Page = pagesOf(Second, 1).at(0);
    EXPECT_FALSE(Page.contains(QStringLiteral("Subject:")));
    EXPECT_TRUE(Page.contains(QStringLiteral("Body line 045")));

    // Print still reports success for a selection, as the helper checks, but no file appears.
    EXPECT_FALSE(QFile::exists(print(0, 0, QPrinter::Selection)));
}

// No line break fits inside the picture: the pages cut through it instead of waiting for one forever.
TEST_F(HtmlViewPrinting, APictureTallerThanAPageGoesOnOverTheFollowingPages)
{
    // Takes the place of the fixture's resolver, and the load that follows asks the new one.
    View.SetPictureResolver([](const QString&) { return PictureAnswer::Picture(pngOf({ 100, 2500 }, Qt::blue)); });
    View.LoadHtml(QStringLiteral("<p>BEFORE THE PICTURE</p><img src=\"cid:tall\"><p>AFTER THE PICTURE</p>"));
    const QString Pdf = print(0, 0);
    const int Count = pageCountOf(Pdf);
    ASSERT_GE(Count, 3);
    // The marker keeps text at the end of one page from joining the start of the next. A count of
    // one shows that cutting the picture neither drops nor repeats the text around it.
    const QString All = pagesOf(Pdf, Count).join(QStringLiteral("|page|"));
    EXPECT_EQ(All.count(QStringLiteral("BEFORE THE PICTURE")), 1);
    EXPECT_EQ(All.count(QStringLiteral("AFTER THE PICTURE")), 1);
    EXPECT_TRUE(pagesOf(Pdf, Count).constLast().contains(QStringLiteral("AFTER THE PICTURE")));
}

} // namespace
