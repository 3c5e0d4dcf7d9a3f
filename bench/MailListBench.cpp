// Sorting the message list of a folder of 10,000 messages by each of the list's columns and refreshing the list's
// model, as a click on a column heading does (target: under 100 ms per sort).
//
//   QT_QPA_PLATFORM=offscreen build/bench/mail_list_bench [benchmark flags]
//
// sort_10000_by/<column>: the sort, the change event that refreshes the model, and the texts, fonts and icons of the
// first screenful of rows (what the list view then paints). Each iteration starts from the list as the download left
// it, sorted by date.

#include "bench/BenchTree.h"
#include "mail/LxMessage.h"
#include "mail/LxMessageList.h"
#include "mail/ui/HeaderListModel.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace {

constexpr int kMessages = 10000;
constexpr int kScreenRows = 40;

QByteArray header(int i)
{
    const QByteArray n = QByteArray::number(i);
    return "From: \"Sender " + QByteArray::number((i * 7919) % kMessages) + "\" <sender" + n
        + "@example.org>\r\nTo: ann@orvan.example\r\nSubject: =?UTF-8?Q?Gr=C3=BC=C3=9Fe_number_"
        + QByteArray::number((i * 104729) % kMessages) + "?=\r\nDate: " + QByteArray::number(1 + i % 28) + " "
        + QByteArrayList { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" }.at(
            i % 12)
        + " 2026 " + QByteArray::number(i % 24) + ":" + QByteArray::number(10 + i % 50)
        + ":00 +0100\r\nMIME-Version: 1.0\r\nContent-Type: " + (i % 5 ? "text/plain" : "multipart/mixed; boundary=x")
        + "\r\n\r\n";
}

void sortByColumn(benchmark::State& state)
{
    static const quint8 keys[]
        = { TLxMessageList::skSubject, TLxMessageList::skFrom, TLxMessageList::skDate, TLxMessageList::skSize };
    const int column = int(state.range(0));
    TLxMessageList list;
    list.Updating = true;
    for (int i = 0; i < kMessages; ++i) {
        auto* message = new TLxMessage(QString::number(i + 1), &list, i % 3 ? QStringLiteral("\\Seen") : QString(),
            QString::number(1000 + (i * 31) % 90000));
        message->parseHeaders(header(i));
        list.Add(message);
    }
    list.Sort(TLxMessageList::skDate);
    list.Updating = false;
    mail::HeaderListModel model;
    model.SetList(&list);
    model.SetItemCount(list.Count());
    list.OnChange = [&model](TLxMessageList*) { model.Refresh(); };

    for (auto _ : state) {
        list.Sort(keys[column]);
        for (int row = 0; row < kScreenRows; ++row) {
            for (int c = 0; c < model.columnCount(); ++c) {
                benchmark::DoNotOptimize(model.index(row, c).data(Qt::DisplayRole));
                benchmark::DoNotOptimize(model.index(row, c).data(Qt::FontRole));
            }
            benchmark::DoNotOptimize(model.index(row, 0).data(Qt::DecorationRole));
        }
    }
    list.OnChange = nullptr;
}

} // namespace

BENCHMARK(sortByColumn)
    ->Name("sort_10000_by")
    ->ArgName("column")
    ->DenseRange(0, 3)
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    return benchtree::runBenchmarks(&argc, argv);
}
