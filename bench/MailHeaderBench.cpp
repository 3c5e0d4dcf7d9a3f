// The header download of a folder of 10,000 messages into a sorted message list (target: under 2 s and under 100 MB),
// from dovecot and from a server that writes every answer in two pieces, the second held back until the first is
// acknowledged (as Cyrus IMAP does).
//
//   build/bench/mail_header_bench [benchmark flags]
//
// download_10000_headers and download_10000_headers_split give the download's time: SELECT, 400 batches of FETCH,
// reading the answers, decoding the headers, sorting by date. Counters: client_ms is the processor time of the
// downloading thread (our share; the server runs in processes of its own), peak_mib the process's peak resident memory
// during the download (the list of the previous download is freed at its start), base_mib what the process held
// before any download.

#include "bench/BenchTree.h"
#include "mail/LxIMAPIdentity.h"
#include "mail/LxMessageList.h"
#include "session/LxFtpClient.h"
#include "tests/support/DovecotServer.h"
#include "tests/support/FixtureProcess.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int kMessages = 10000;

// Headers of the usual length, every sender and subject different, dates spread over a year.
QByteArray message(int i)
{
    const QByteArray n = QByteArray::number(i);
    return "Return-Path: <sender" + n + "@example.org>\r\nReceived: from mx.example.org by mail.orvan.example; Sun, "
        + QByteArray::number(1 + i % 28) + " Nov 2026 10:00:00 +0100\r\nMessage-ID: <" + n
        + ".bench@example.org>\r\nFrom: Sender " + n + " <sender" + n + "@example.org>\r\nTo: ann@orvan.example\r\n"
        + "Subject: =?UTF-8?Q?Gr=C3=BC=C3=9Fe_number_" + n + "?=\r\nDate: " + QByteArray::number(1 + i % 28) + " "
        + QByteArrayList { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" }.at(
            i % 12)
        + " 2026 " + QByteArray::number(i % 24) + ":" + QByteArray::number(10 + i % 50) + ":00 +0100\r\n"
        + "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nThe body of message " + n + ".\r\n";
}

// Downloads the folder from the server on port, first once to warm the server up, then once per iteration.
void measureDownload(benchmark::State& state, quint16 port)
{
    TLxFtpClient ftp;
    ftp.SetUserName(QStringLiteral("ann"));
    ftp.SetPassWord(QStringLiteral("secret"));
    TLxIMAPIdentity identity(&ftp);
    identity.SetImapPort(port);
    if (!identity.Login()) {
        state.SkipWithError("cannot log in");
        return;
    }
    benchtree::resetPeak();
    const double base = benchtree::peakMiB();
    // Dovecot builds its index and cache of the folder at the first download; the client later meets them built.
    if (!identity.DownloadHeaders(QStringLiteral("INBOX"), {})) {
        state.SkipWithError("the first download failed");
        return;
    }
    double clientMs = 0;
    double peak = 0;
    for (auto _ : state) {
        benchtree::resetPeak();
        const double started = benchtree::threadCpuMs();
        const bool downloaded = identity.DownloadHeaders(QStringLiteral("INBOX"), {});
        clientMs += benchtree::threadCpuMs() - started;
        peak = std::max(peak, benchtree::peakMiB());
        if (!downloaded || identity.Messages().Count() != kMessages) {
            state.SkipWithError("the folder did not download whole");
            return;
        }
    }
    state.counters["client_ms"] = benchmark::Counter(clientMs / double(state.iterations()));
    state.counters["peak_mib"] = benchmark::Counter(peak);
    // What the process held before the first download: the libraries, Qt, the session.
    state.counters["base_mib"] = benchmark::Counter(base);
}

void downloadHeaders(benchmark::State& state)
{
    testsupport::DovecotServer server;
    const QString user = QStringLiteral("ann");
    if (!server.addUser(user, QStringLiteral("secret"))) {
        state.SkipWithError("cannot add the user");
        return;
    }
    for (int i = 0; i < kMessages; ++i) {
        if (!server.seedMessage(user, QStringLiteral("INBOX"), message(i))) {
            state.SkipWithError("cannot seed the folder");
            return;
        }
    }
    if (!server.start()) {
        state.SkipWithError(qPrintable(server.errorString()));
        return;
    }
    measureDownload(state, server.port());
}

// The same folder from the server that writes each answer in two pieces.
void downloadHeadersSplit(benchmark::State& state)
{
    QTemporaryDir folder;
    QFile messages(folder.filePath(QStringLiteral("messages")));
    if (!folder.isValid() || !messages.open(QIODevice::WriteOnly)) {
        state.SkipWithError("cannot write the messages");
        return;
    }
    for (int i = 0; i < kMessages; ++i) {
        const QByteArray bytes = message(i);
        messages.write(QByteArray::number(bytes.size()) + '\n' + bytes);
    }
    messages.close();
    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(QStringLiteral("/usr/bin/python3"),
        { QStringLiteral(ORVAN_SPLIT_ANSWER_IMAP_SCRIPT), QStringLiteral("--messages"), messages.fileName() });
    const quint16 port = testsupport::readPortLine(server, QDeadlineTimer(15000));
    if (port == 0)
        state.SkipWithError("the server did not start");
    else
        measureDownload(state, port);
    testsupport::stopFixtureProcess(server, 5000);
}

// The client's part alone, without a server: the 400 batch answers read, the headers decoded into messages, the list
// sorted. Shows how the download's time and memory divide between the client and the server.
void decodeHeaders(benchmark::State& state)
{
    QList<QByteArray> answers;
    for (int first = 0; first < kMessages; first += 25) {
        QByteArray answer;
        for (int i = first; i < first + 25; ++i) {
            const QByteArray bytes = message(i);
            const QByteArray header = bytes.left(bytes.indexOf("\r\n\r\n") + 4);
            answer += "* " + QByteArray::number(i + 1) + " FETCH (FLAGS (\\Seen) UID " + QByteArray::number(i + 1)
                + " RFC822.SIZE " + QByteArray::number(bytes.size()) + " RFC822.HEADER {"
                + QByteArray::number(header.size()) + "}\r\n" + header + ")\r\n";
        }
        answers.append(answer + "7 OK Fetch completed.\r\n");
    }
    double peak = 0;
    for (auto _ : state) {
        benchtree::resetPeak();
        TLxMessageList list;
        for (int batch = 0; batch < answers.size(); ++batch) {
            if (!TLxIMAPIdentity::ParseFetchResponse(answers.at(batch), batch * 25 + 1, batch * 25 + 25, list)
                     .isEmpty()) {
                state.SkipWithError("an answer could not be read");
                return;
            }
        }
        list.Sort(0);
        peak = std::max(peak, benchtree::peakMiB());
    }
    state.counters["peak_mib"] = benchmark::Counter(peak);
}

} // namespace

BENCHMARK(decodeHeaders)->Name("decode_10000_headers")->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(downloadHeaders)->Name("download_10000_headers")->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(downloadHeadersSplit)
    ->Name("download_10000_headers_split")
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return benchtree::runBenchmarks(&argc, argv);
}
