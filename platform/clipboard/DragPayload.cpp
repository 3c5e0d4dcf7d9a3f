#include "platform/clipboard/DragPayload.h"

#include "platform/clipboard/ClipboardData.h"

#include <QUrl>

namespace platform::clipboard {

namespace {

const QString kUriList = QStringLiteral("text/uri-list");

} // namespace

QString directSaveMimeType()
{
    return QStringLiteral("XdndDirectSave0");
}

DragPayload::DragPayload(Fetcher Fetch, const QString& CopyText, const QString& Owner, Saver Save)
    : FFetch(std::move(Fetch))
    , FSave(std::move(Save))
{
    if (CopyText.isEmpty())
        return;
    // The copy format and the owner, as the clipboard carries them.
    const std::unique_ptr<QMimeData> entries = makeFormatData(copyFormat(), CopyText, Owner);
    for (const QString& type : entries->formats())
        setData(type, entries->data(type));
}

QStringList DragPayload::formats() const
{
    QStringList types { kUriList };
    if (FSave)
        types.append(directSaveMimeType());
    types.append(QMimeData::formats());
    return types;
}

bool DragPayload::hasFormat(const QString& MimeType) const
{
    return MimeType == kUriList || (FSave && MimeType == directSaveMimeType()) || QMimeData::hasFormat(MimeType);
}

QVariant DragPayload::retrieveData(const QString& MimeType, QMetaType Type) const
{
    if (FSave && MimeType == directSaveMimeType()) {
        if (!FSaveAnswer)
            FSaveAnswer = FSave();
        return QVariant(*FSaveAnswer);
    }
    if (MimeType != kUriList)
        return QMimeData::retrieveData(MimeType, Type);
    // QMimeData turns the bytes into URLs for a target that reads urls().
    const QByteArray uris = uriList();
    return uris.isEmpty() ? QVariant() : QVariant(uris);
}

QByteArray DragPayload::uriList() const
{
    if (FUris)
        return *FUris;
    // The fetch lets events run, in which the target may ask again.
    if (FFetching || !FFetch)
        return QByteArray();
    FFetching = true;
    ++FFetchCount;
    const QStringList paths = FFetch();
    FFetching = false;
    QByteArray uris;
    for (const QString& path : paths)
        uris += QUrl::fromLocalFile(path).toEncoded() + "\r\n";
    FUris = uris;
    return uris;
}

} // namespace platform::clipboard
