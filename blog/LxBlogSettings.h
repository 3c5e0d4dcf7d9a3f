#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace blog {
class BlogSession;

// The four lines of ".blogSettings" (UTF-8 text): blog name, subtitle, design template, and "1" when search
// engines are to be told of changes, else "0". A plain value.
struct BlogSettingsText
{
    QString BlogName;
    QString Subtitle;
    QString DesignTemplate;
    bool NotifySearchEngines = true;

    // Lines 1 to 3 when present (else empty). Line 4 present: the flag is True exactly for "1"; missing: True when
    // the file was not read at all (ReadOk False), False when it was read with fewer than four lines.
    void ReadFile(const QByteArray& File, bool ReadOk);
    QByteArray FileBytes() const;
};

} // namespace blog

// The settings of the blog, in ".blogSettings" of the blog folder, and the design templates the server offers.
// Main thread.
class TLxBlogSettings : public blog::BlogSettingsText
{
public:
    explicit TLxBlogSettings(blog::BlogSession& Blog);

    blog::BlogSession& Blog() const { return *FBlog; }

    // The names of "SITE LISTCSS".
    QStringList DesignTemplates;
    // The last load could not read an existing file whole (a missing file reads whole, as empty).
    bool Unreadable() const { return FUnreadable; }

    // Reads ".blogSettings" and the design template list. One busy span.
    void Load();
    // Writes ".blogSettings"; notifies "saveSettings". False, nothing written, when the settings are unreadable.
    // One busy span.
    bool Save();
    // All fields, the template list and the unreadable mark included.
    void Assign(const TLxBlogSettings& Source);

private:
    blog::BlogSession* FBlog;
    bool FUnreadable = false;
};
