// Showing a downloaded message in the reading window's viewer: a message with a 1 MB HTML body and 20 pictures named
// by content id, from its bytes to the laid-out view (target: under 1 s).
//
//   QT_QPA_PLATFORM=offscreen build/bench/mail_read_bench [benchmark flags]
//
// read_html_1mb_20_cid: parsing the message, walking its parts, the body for the viewer, loading it into the view
// with every picture answered from the parts, the layout of the whole document and the paint of the first screen.

#include "bench/BenchTree.h"
#include "mail/ReadCore.h"
#include "mail/ui/HtmlView.h"
#include "platform/mime/MimeMessage.h"

#include <QApplication>
#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QTextDocument>

#include <benchmark/benchmark.h>

namespace {

constexpr int kPictures = 20;
constexpr int kHtmlBytes = 1024 * 1024;

QByteArray picturePng(int i)
{
    QImage image(160, 120, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((i * 360) / kPictures, 200, 220));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray base64Lines(const QByteArray& data)
{
    const QByteArray text = data.toBase64();
    QByteArray lines;
    for (qsizetype at = 0; at < text.size(); at += 76)
        lines += text.mid(at, 76) + "\r\n";
    return lines;
}

// A newsletter: paragraphs with links and a little table, a picture by content id after every twentieth of the body.
QByteArray htmlBody()
{
    QByteArray html = "<html><body style=\"font-family: 'Times New Roman'\">\r\n";
    int paragraph = 0;
    int picture = 0;
    while (html.size() < kHtmlBytes) {
        if (picture < kPictures && html.size() >= picture * (kHtmlBytes / kPictures))
            html += "<p><img src=\"cid:picture" + QByteArray::number(picture++) + "@bench.example\"></p>\r\n";
        ++paragraph;
        html += "<p>Paragraph " + QByteArray::number(paragraph)
            + " of the <b>monthly</b> letter, with <a href=\"https://www.example.org/item/"
            + QByteArray::number(paragraph)
            + "\">a link</a> and some <i>words</i> that run on for a line or two so that the layout has something to "
              "break: the quick brown fox jumps over the lazy dog.</p>\r\n";
        if (paragraph % 50 == 0)
            html += "<table "
                    "border=\"1\"><tr><td>Item</td><td>Price</td></tr><tr><td>Fox</td><td>12.00</td></tr></table>\r\n";
    }
    return html + "</body></html>\r\n";
}

QByteArray message()
{
    QByteArray bytes = "From: Letters <letters@bench.example>\r\nTo: ann@orvan.example\r\nSubject: Monthly letter\r\n"
                       "Date: Mon, 14 Dec 2026 09:00:00 +0100\r\nMIME-Version: 1.0\r\n"
                       "Content-Type: multipart/related; boundary=\"related\"\r\n\r\n"
                       "--related\r\nContent-Type: text/html; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n";
    bytes += htmlBody();
    for (int i = 0; i < kPictures; ++i) {
        bytes += "--related\r\nContent-Type: image/png\r\nContent-Transfer-Encoding: base64\r\nContent-ID: <picture"
            + QByteArray::number(i) + "@bench.example>\r\n\r\n" + base64Lines(picturePng(i));
    }
    return bytes + "--related--\r\n";
}

void readHtmlWithCidPictures(benchmark::State& state)
{
    const QByteArray bytes = message();
    int pictures = 0;
    for (auto _ : state) {
        platform::mime::MimeMessage mime;
        if (!mime.parse(bytes)) {
            state.SkipWithError("the message does not parse");
            return;
        }
        const mail::ReadParts parts = mail::WalkParts(mime);
        const mail::ViewerBody body = mail::BodyForViewer(parts);

        mail::HtmlView view;
        view.resize(900, 700);
        pictures = 0;
        view.SetPictureResolver([&](const QString& address) {
            const mail::PictureRoute route = mail::RoutePicture(address, parts.ImageParts, false);
            if (route.kind != mail::PictureRoute::Kind::Part)
                return mail::PictureAnswer::Nothing();
            ++pictures;
            return mail::PictureAnswer::Picture(route.Bytes);
        });
        view.LoadHtml(body.Html);
        benchmark::DoNotOptimize(view.document()->size());
        benchmark::DoNotOptimize(view.viewport()->grab());
    }
    if (pictures != kPictures)
        state.SkipWithError("not every picture was answered from the parts");
    state.counters["message_MiB"] = double(bytes.size()) / (1024 * 1024);
}

} // namespace

BENCHMARK(readHtmlWithCidPictures)
    ->Name("read_html_1mb_20_cid")
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    return benchtree::runBenchmarks(&argc, argv);
}
