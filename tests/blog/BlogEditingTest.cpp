/*
 * Checks the logic behind the blog editor without opening a window: plain values go in, and the
 * resulting text or button states are compared. The tests cover tag insertion, the size and
 * alignment lists, the entry editor's state, title trimming, the comment buttons and the blog
 * settings. They share no state, and the larger ones run a table of named cases.
 */
#include "blog/BlogEditing.h"
#include "blog/LxBlogEntry.h"
#include "blog/LxBlogSettings.h"

#include <gtest/gtest.h>

namespace {

using blog::BodyTag;

// One call of insertTag and its result. The selection may run backward or past the end of the
// text, and an argument is given only for colour and size.
struct TagCase
{
    const char* name;
    QString text;
    int selStart;
    int selEnd;
    BodyTag tag;
    QVariant argument;
    QString expected;
    // Counted in the new text, not in the original one.
    int caret;
};

TEST(BodyTags, WrapTheSelectionAndLeaveTheCaretAfterTheClosingTag)
{
    // In the url row, "home" at 4 to 8 becomes a 17-character opening tag, the word and a
    // 6-character closing tag: 4 + 17 + 4 + 6 = 31. The backward row swaps the ends and gets the
    // same caret. In the last row the end 9 is cut to 2, so only "b" is wrapped.
    const std::vector<TagCase> cases = {
        { "bold at the caret", "ab", 1, 1, BodyTag::Bold, {}, "a[b][/b]b", 8 },
        { "italic", "x", 0, 1, BodyTag::Italic, {}, "[i]x[/i]", 8 },
        { "underline", "x", 0, 1, BodyTag::UnderLine, {}, "[u]x[/u]", 8 },
        { "url holds the word twice", "see home now", 4, 8, BodyTag::Url, {}, "see [url=http://home]home[/url] now",
            31 },
        { "a backward selection", "see home", 8, 4, BodyTag::Url, {}, "see [url=http://home]home[/url]", 31 },
        { "pure red", "", 0, 0, BodyTag::Color, QColor(255, 0, 0), "[color=#FF0000][/color]", 23 },
        { "a colour in two-digit upper-case bytes", "x", 0, 1, BodyTag::Color, QColor(10, 171, 0),
            "[color=#0AAB00]x[/color]", 24 },
        { "size", "big", 0, 3, BodyTag::Size, QStringLiteral("26"), "[size=26]big[/size]", 19 },
        { "center", "t", 0, 1, BodyTag::Center, {}, "[center]t[/center]", 18 },
        { "right", "t", 0, 1, BodyTag::Right, {}, "[right]t[/right]", 16 },
        { "img", "a.png", 0, 5, BodyTag::Image, {}, "[img]a.png[/img]", 16 },
        { "email", "a@b.c", 0, 5, BodyTag::EMail, {}, "[email]a@b.c[/email]", 20 },
        { "a selection beyond the end is cut", "ab", 1, 9, BodyTag::Bold, {}, "a[b]b[/b]", 9 },
    };
    for (const TagCase& c : cases) {
        SCOPED_TRACE(c.name);
        const blog::TagEdit edit = blog::insertTag(c.text, c.selStart, c.selEnd, c.tag, c.argument);
        EXPECT_EQ(edit.Text, c.expected);
        EXPECT_EQ(edit.Caret, c.caret);
        // Replacement must be exactly the piece that ends at the caret. For bold at the caret it
        // is the 7 characters of "[b][/b]", from position 1 to 8.
        EXPECT_EQ(edit.Text.mid(edit.Caret - edit.Replacement.size(), edit.Replacement.size()), edit.Replacement);
    }
}

// The first item of both lists is a heading that stands for no tag.
TEST(BodyTags, SizeAndAlignmentListsInsertOnlyFromTheirSecondItem)
{
    const QStringList sizes = blog::sizeItems();
    EXPECT_EQ(sizes.first(), QStringLiteral("[size]"));
    // "26" is listed twice, so a text does not identify one position in this list.
    EXPECT_EQ(sizes.count(QStringLiteral("26")), 2);
    EXPECT_FALSE(sizes.contains(QStringLiteral("28")));
    EXPECT_FALSE(sizes.contains(QStringLiteral("36")));
    EXPECT_EQ(sizes.size(), 16);
    EXPECT_EQ(blog::alignItems(), QStringList({ "[align]", "[center]", "[right]" }));
    EXPECT_EQ(blog::alignTag(0), std::nullopt);
    // Qt's combo boxes report -1 when nothing is selected; like the heading, it gives no tag.
    EXPECT_EQ(blog::alignTag(-1), std::nullopt);
    EXPECT_EQ(blog::alignTag(1), BodyTag::Center);
    EXPECT_EQ(blog::alignTag(2), BodyTag::Right);
}

// Saving needs a valid title check, a title with more than blanks and a body. Red and the status
// text follow the title check alone, so an empty title blocks saving without turning red.
TEST(EntryEditorState, FollowsTheTitleCheckTheFieldsAndTheSelection)
{
    struct Case
    {
        const char* name;
        int check;
        QString title;
        QString body;
        bool busy;
        int selected;
        bool red, save;
        QString status;
        bool add, remove;
    };
    // Busy switches off Add and Remove but not Save, as the last row shows. Remove also needs a
    // selection: the "no body" row has one selected and may remove, the "valid" row has none and
    // may not.
    const std::vector<Case> cases = {
        { "valid", TLxBlogEntry::TitleValid, "Trip", "Body", false, 0, false, true, "", true, false },
        { "no body", TLxBlogEntry::TitleValid, "Trip", "", false, 1, false, false, "", true, true },
        { "no title", TLxBlogEntry::TitleValid, "", "Body", false, 0, false, false, "", true, false },
        { "a title of blanks", TLxBlogEntry::TitleValid, " \t ", "Body", false, 0, false, false, "", true, false },
        { "duplicate", TLxBlogEntry::TitleDuplicate, "Trip", "Body", false, 0, true, false, "Duplicate Blog Title",
            true, false },
        { "invalid", TLxBlogEntry::TitleInvalid, "a<b", "Body", true, 2, true, false,
            "Invalid character in Blog Title.", false, false },
        { "busy", TLxBlogEntry::TitleValid, "Trip", "Body", true, 1, false, true, "", false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const blog::EntryEditorState state = blog::entryEditorState(c.check, c.title, c.body, c.busy, c.selected);
        EXPECT_EQ(state.TitleRed, c.red);
        EXPECT_EQ(state.SaveEnabled, c.save);
        EXPECT_EQ(state.Status, c.status);
        EXPECT_EQ(state.AddEnabled, c.add);
        EXPECT_EQ(state.RemoveEnabled, c.remove);
    }
}

TEST(EntryEditorState, TitlesAreStoredWithoutBlanksAndControlCharactersAtTheirEnds)
{
    // QString::trimmed would stop at the \x01, which is not white space. Here it goes too, while
    // the blanks inside the title stay.
    EXPECT_EQ(blog::storedTitle(QStringLiteral(" \t\x01Trip to Oslo \r\n")), QStringLiteral("Trip to Oslo"));
    EXPECT_EQ(blog::storedTitle(QStringLiteral("  ")), QString());
    EXPECT_EQ(blog::storedTitle(QStringLiteral("a\x02")), QStringLiteral("a"));
}

// New does not depend on the selection, while Edit and Remove are off for two rows just as for
// none.
TEST(CommentActions, EditAndRemoveNeedExactlyOneRow)
{
    for (const auto& [rows, one] : std::vector<std::pair<int, bool>> { { 0, false }, { 1, true }, { 2, false } }) {
        const blog::CommentActions actions = blog::commentActions(rows);
        EXPECT_EQ(actions.Edit, one) << rows;
        EXPECT_EQ(actions.Remove, one) << rows;
        EXPECT_TRUE(actions.New) << rows;
    }
}

TEST(SettingsChange, KeepsTheTemplateWhileNoneIsSelected)
{
    // Starts with a template and the flag set, so the first call shows one value kept and the
    // other cleared.
    blog::BlogSettingsText settings { "Old", "Sub", "ocean", true };
    // std::nullopt stands for no selected template and leaves "ocean" in place, while the other
    // three values are still taken over.
    blog::settingsChange(settings, QStringLiteral("New"), QStringLiteral("S2"), std::nullopt, false);
    EXPECT_EQ(settings.BlogName, QStringLiteral("New"));
    EXPECT_EQ(settings.Subtitle, QStringLiteral("S2"));
    EXPECT_EQ(settings.DesignTemplate, QStringLiteral("ocean"));
    EXPECT_FALSE(settings.NotifySearchEngines);
    blog::settingsChange(settings, QStringLiteral("New"), QStringLiteral("S2"), QStringLiteral("forest"), true);
    EXPECT_EQ(settings.DesignTemplate, QStringLiteral("forest"));
    EXPECT_TRUE(settings.NotifySearchEngines);
}

} // namespace
