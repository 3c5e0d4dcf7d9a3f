#pragma once

#include <QMimeData>
#include <QStringList>

#include <functional>
#include <optional>

namespace platform::clipboard {

// The MIME type of the X direct-save protocol (see DirectSave.h), which a drag offers for a target that saves the
// dragged files itself.
QString directSaveMimeType();

// The data of a drag out of the file list. It offers "text/uri-list", and, when given a copy text, the copy format
// with the owner id of the window it comes from (which another client window pastes from, without asking for the
// files). The files are fetched only when a drop target asks for "text/uri-list": the first request fetches them and
// answers their local URLs; a request while that fetch runs (it lets events run) answers nothing; every later one
// answers the same list without fetching again. A fetch that gives nothing answers nothing, then and later.
//
// Given a saver, it also offers the direct-save type: the first request for it runs the saver and answers its
// answer ("S", "F" or "E"); every later one answers the same without saving again.
//
// A drag target asks after the drag ended: the payload must outlive the drag. Main thread.
class DragPayload : public QMimeData
{
public:
    // Fetch returns the local paths of the dragged entries, or nothing.
    using Fetcher = std::function<QStringList()>;
    // Save saves the dragged entries where the drop target asked, and answers the target.
    using Saver = std::function<QByteArray()>;

    // CopyText empty: no copy format (and no owner). Save empty: no direct save.
    DragPayload(Fetcher Fetch, const QString& CopyText, const QString& Owner, Saver Save = {});

    QStringList formats() const override;
    bool hasFormat(const QString& MimeType) const override;

    // How often the files were fetched (0 or 1).
    int fetchCount() const { return FFetchCount; }

protected:
    QVariant retrieveData(const QString& MimeType, QMetaType Type) const override;

private:
    QByteArray uriList() const;

    Fetcher FFetch;
    Saver FSave;
    mutable std::optional<QByteArray> FSaveAnswer;
    mutable bool FFetching = false;
    mutable std::optional<QByteArray> FUris;
    mutable int FFetchCount = 0;
};

} // namespace platform::clipboard
