// The text of a mail's HTML body, for replies and forwards: tags dropped, entities decoded.
#include "fuzz/FuzzCheck.h"
#include "mail/LxMCDataClasses.h"

#include <QString>

namespace {

QString escaped(const QString& text)
{
    QString html = text;
    html.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    html.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    html.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    return html;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString input = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString text = HtmlToPlainText(input);
    // Dropping and decoding only ever shorten.
    FUZZ_CHECK(text.size() <= input.size());
    // Without entities no angle bracket survives: each is part of a tag or a stray one.
    if (!input.contains(QLatin1Char('&')))
        FUZZ_CHECK(!text.contains(QLatin1Char('<')) && !text.contains(QLatin1Char('>')));

    // Any text, escaped and put between tags, comes back exactly: escaped brackets are text, not tags.
    const QString wrapped
        = QStringLiteral("<html><body class=\"x\">") + escaped(input) + QStringLiteral("<br/></body>");
    FUZZ_CHECK(HtmlToPlainText(wrapped) == input);

    // A tag between two pieces of plain text joins them.
    const qsizetype cut = input.isEmpty() ? 0 : qsizetype(data[0]) % (input.size() + 1);
    const QString head = escaped(input.left(cut));
    const QString tail = escaped(input.mid(cut));
    FUZZ_CHECK(HtmlToPlainText(head + QStringLiteral("<span style='a'>") + tail) == HtmlToPlainText(head + tail));
    return 0;
}
