#include "client/FileOperations.h"

#include <QItemSelectionModel>

#include <gtest/gtest.h>

#include <vector>

// The file list's operations on the server, against the emulator behind the relay, with scripted questions.

namespace {

using client::FileListModel;
using client::FileListRow;

TEST(EntriesToActOn, TakesThePopupsRowsElseTheSelectedOnesAndNeverUnsafeNames)
{
    struct Case
    {
        const char* what;
        QStringList selectionList;
        std::vector<int> selected;
        std::vector<int> expected;
    };
    const std::vector<Case> cases = {
        { "selected now, in row order", {}, { 4, 1 }, { 1, 4 } },
        { "the popup's rows win over a new selection", { "1", "2" }, { 4 }, { 1, 2 } },
        { "indexes beyond the end and junk skipped", { "2", "9", "x", "-1" }, {}, { 2 } },
        { "'..', '.', empty and a slash never taken", { "0", "3", "5", "6", "7" }, {}, { 7 } },
        { "nothing selected", {}, {}, {} },
    };
    // ".." first, as the listing puts it.
    std::vector<FileListRow> rows;
    for (const char* name : { "..", "a.txt", "b", ".", "c.txt", "", "../x", "d" }) {
        FileListRow row { TFileFoundData(QString::fromUtf8(name), false, 1, TDateTime()), {}, {}, {}, {}, false, {}, 0 };
        rows.push_back(std::move(row));
    }
    FileListModel model;
    model.SetRows(std::move(rows));
    for (const Case& c : cases) {
        QItemSelectionModel selection(&model);
        for (int row : c.selected)
            selection.select(model.index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        EXPECT_EQ(client::RowsToActOn(c.selectionList, model, selection), c.expected) << c.what;
        const TFileFoundList entries = client::EntriesToActOn(c.selectionList, model, selection);
        ASSERT_EQ(entries.size(), c.expected.size()) << c.what;
        for (size_t i = 0; i < entries.size(); ++i)
            EXPECT_EQ(entries[i].Name(), model.Row(c.expected[i]).Entry.Name()) << c.what;
    }
}

} // namespace
