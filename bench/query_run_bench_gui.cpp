// Page phase of a sandbox site into the real link list of the main window (offscreen): the
// time from the click on "开始查询" to the last row shown, the longest gap between ticks of a
// 10 ms timer on the UI thread, and the resident size (growth and peak). Round 1 is the first
// query of a fresh process; bench/page_phase.sh runs it against page_floor, interleaved.
// "stop" as the third argument measures the stop instead: per round, a query stopped with
// "停止" in its page phase, then one stopped in its lookups (titles and ranks, every linking
// page answering after 1 s), each from the command to the button reading "开始查询" again.
//
//   build/bench/query_run_bench_gui [links] [rounds] [lookups|stop]
#include <sqlite3.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_rows.h"
#include "bench/process_stats.h"
#include "gui/link_model.h"
#include "gui/main_window.h"
#include "gui/submitted_marks.h"
#include "platform/inbound_links.h"
#include "support/sandbox_process.h"
#include "table/heap_tuning.h"
#include "web/codepage.h"
#include "web/text.h"

using namespace brevink;

namespace {

double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + now.tv_nsec / 1e9;
}

struct RunFigures {
    double seconds = 0;        // click to the button enabled again
    double shownAt = 0;        // click to every row told to the view
    qint64 longestGap = 0;     // ms between two ticks of the 10 ms timer
    qint64 longestGapEnd = 0;  // ms after the click
    int rowsAtLongestGap = 0;
    double uiCpu = 0;         // s of CPU time the UI thread used from the click to the end
    qint64 clickHandler = 0;  // ms in the click handler (settings saved, thread started)
    int rows = 0;
};

RunFigures ClickAndWait(MainWindow& window, Globals& globals) {
    auto* start = window.findChild<QPushButton*>(QStringLiteral("按钮_开始查询"));
    LinkModel* model = &window.linkModel();
    RunFigures figures;
    QElapsedTimer clock;
    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 gap = sinceTick.restart();
        if (gap > figures.longestGap) {
            figures.longestGap = gap;
            figures.longestGapEnd = clock.elapsed();
            figures.rowsAtLongestGap = model->rowCount();
        }
    });
    const double cpuFrom = ThreadCpuSeconds();
    clock.start();
    start->click();  // saves the settings on the UI thread, as the click must
    figures.clickHandler = clock.elapsed();
    sinceTick.start();
    ticker.start();
    while (globals.table.QueryRunning.load() || !start->isEnabled()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);  // the ticker wakes it
    }
    figures.seconds = clock.elapsed() / 1000.0;
    while (static_cast<size_t>(model->rowCount()) < globals.table.LinkRecords.RowCount()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);  // the ticker wakes it
    }
    figures.shownAt = clock.elapsed() / 1000.0;
    figures.uiCpu = ThreadCpuSeconds() - cpuFrom;
    ticker.stop();
    figures.rows = model->rowCount();
    return figures;
}

// Queries recorded in the link history (brevink.db beside the settings); 0 while there is no
// file. The recording of a complete query ends after its rows are shown.
int RecordedQueries(const std::string& dbPath) {
    sqlite3* db = nullptr;
    int count = 0;
    if (sqlite3_open_v2(dbPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM query", -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW) {
            count = sqlite3_column_int(stmt, 0);
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close_v2(db);
    return count;
}

bool QueryOver(const Globals& globals, const QPushButton* start) {
    return !globals.table.QueryRunning.load() && start->isEnabled() &&
           start->text() == QStringLiteral("开始查询");
}

void WaitUntil(const std::function<bool()>& done) {
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

// A query started with the boxes as they are, stopped with "停止" once `stopNow` holds: ms
// from the command to the run's end as the window shows it (the button reads "开始查询").
double StopAfter(MainWindow& window, Globals& globals, const std::function<bool()>& stopNow) {
    auto* start = window.findChild<QPushButton*>(QStringLiteral("按钮_开始查询"));
    auto* stop = window.findChild<QAction*>(QStringLiteral("停止"));
    start->click();
    WaitUntil(stopNow);
    QElapsedTimer clock;
    clock.start();
    stop->trigger();
    WaitUntil([&] { return !globals.table.QueryRunning.load(); });
    std::printf("  the run's thread ended %.1f ms after the stop\n",
                static_cast<double>(clock.nsecsElapsed()) / 1e6);
    WaitUntil([&] { return QueryOver(globals, start); });
    const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    QCoreApplication::processEvents();
    return ms;
}

int MeasureStops(MainWindow& window, Globals& globals, const test::SandboxProcess& sandbox,
                 int links, int rounds) {
    auto* titles = window.findChild<QCheckBox*>(QStringLiteral("选择框_查标题"));
    auto* ranks = window.findChild<QCheckBox*>(QStringLiteral("选择框_查权重"));
    std::vector<double> pages;
    std::vector<double> lookups;
    for (int round = 1; round <= rounds; ++round) {
        titles->setChecked(false);
        ranks->setChecked(false);
        pages.push_back(StopAfter(window, globals, [&] {
            return globals.table.LinkRecords.RowCount() >= static_cast<size_t>(links / 4);
        }));
        titles->setChecked(true);
        ranks->setChecked(true);
        lookups.push_back(StopAfter(window, globals, [&] {
            return !globals.table.PagePhase.load() && sandbox.Count("page") >= 100;
        }));
        std::printf("round %d: stop in the page phase %.1f ms, in the lookups %.1f ms\n", round,
                    pages.back(), lookups.back());
    }
    std::sort(pages.begin(), pages.end());
    std::sort(lookups.begin(), lookups.end());
    std::printf(
        "stop to the run's end, min / median / max: page phase %.1f / %.1f / %.1f ms, lookups "
        "%.1f / %.1f / %.1f ms (target <= 1 s plus one transfer timeout)\n",
        pages.front(), pages[pages.size() / 2], pages.back(), lookups.front(),
        lookups[lookups.size() / 2], lookups.back());
    window.StopRuns();
    std::fflush(stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    brevink::KeepHeapForLargeTables();
    brevink::bench::OffscreenUnlessSet();
    QApplication app(argc, argv);
    const int links = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 1;
    const std::string mode = argc > 3 ? argv[3] : "";
    test::SandboxOptions options;
    options.links = links;
    options.pageHosts = 50;
    if (mode == "stop") {
        options.extraArgs = {"--delay", "pages=1000"};  // title fetches stay in flight
    }
    test::SandboxProcess sandbox(options);
    if (!sandbox.Started()) {
        std::fprintf(stderr, "the sandbox did not start\n");
        return 1;
    }
    QTemporaryDir dir;
    Globals globals;
    globals.settingsPath = dir.filePath(QStringLiteral("settings.ini")).toStdString();
    globals.endpoints = sandbox.Endpoints();
    globals.AccountSession = sandbox.SessionCookie();
    const std::string site = "www.example-a.com";

    MainWindow window(globals);
    window.findChild<QComboBox*>(QStringLiteral("组合框_域名"))
        ->addItem(QString::fromStdString(site));
    // "lookups" as the third argument ticks 查标题 and 查权重: the run then goes on with 100
    // title and 13 rank workers, and the UI gap covers them.
    const bool lookups = mode == "lookups";
    window.findChild<QCheckBox*>(QStringLiteral("选择框_查标题"))->setChecked(lookups);
    window.findChild<QCheckBox*>(QStringLiteral("选择框_查权重"))->setChecked(lookups);
    window.show();
    QCoreApplication::processEvents();
    if (mode == "stop") {
        return MeasureStops(window, globals, sandbox, links, rounds);
    }

    qint64 worstGap = 0;
    for (int round = 1; round <= rounds; ++round) {
        const long before = bench::StatusKb("VmRSS:");
        const RunFigures run = ClickAndWait(window, globals);
        // The peak includes the link history's recording of the query.
        const std::string dbPath = dir.filePath(QStringLiteral("brevink.db")).toStdString();
        QTimer wake;
        wake.start(50);
        while (RecordedQueries(dbPath) < round) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        // So does the look-up of the rows already submitted, which starts at the run's end.
        for (const QObject* child : window.findChildren<QObject*>()) {
            const auto* marks =
                dynamic_cast<const SubmittedMarks*>(child);  // it has no meta-object
            while (marks != nullptr && marks->Busy()) {
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            }
        }
        const long after = bench::StatusKb("VmRSS:");
        worstGap = std::max(worstGap, run.longestGap);
        size_t textBytes = 0;
        size_t utf8Bytes = 0;  // the rows' text as UTF-8: what they show
        globals.table.LinkRecords.Read([&](const LinkTable& rows) {
            std::string url;
            for (size_t position = 0; position < rows.Size(); ++position) {
                const LinkRow row = rows.Row(position);
                textBytes += row.url.size() + row.anchor.size() + row.title.size();
                for (const std::string_view text : {row.url.Joined(url), row.anchor, row.title}) {
                    utf8Bytes += IsAscii(text) ? text.size() : Gb18030ToUtf8(text).size();
                }
            }
        });
        std::printf(
            "round %d: peak of the whole process %.1f MB / UTF-8 text of the rows %.1f MB = "
            "%.2f (target <= 1.5 without titles, <= 1.7 with)\n",
            round, bench::StatusKb("VmHWM:") / 1024.0, utf8Bytes / 1048576.0,
            bench::StatusKb("VmHWM:") * 1024.0 / static_cast<double>(utf8Bytes));
        std::printf(
            "round %d: text of the rows %.1f MB, table holds %.1f MB; peak growth / text "
            "%.2f (target <= 2)\n",
            round, textBytes / 1048576.0, globals.table.LinkRecords.BytesHeld() / 1048576.0,
            (bench::StatusKb("VmHWM:") - before) * 1024.0 / static_cast<double>(textBytes));
        std::printf(
            "round %d: shown %.3f s (%d rows; run ended at %.3f s); longest UI gap %lld ms "
            "(%lld ms after the click, %d rows shown); UI thread CPU %.2f s; click handler %lld "
            "ms; resident %+.1f MB (%ld -> %ld kB), peak %ld kB\n",
            round, run.shownAt, run.rows, run.seconds, static_cast<long long>(run.longestGap),
            static_cast<long long>(run.longestGapEnd), run.rowsAtLongestGap, run.uiCpu,
            static_cast<long long>(run.clickHandler), (after - before) / 1024.0, before, after,
            bench::StatusKb("VmHWM:"));
    }
    std::printf("longest UI gap %lld ms (target <= 50)\n", static_cast<long long>(worstGap));
    window.StopRuns();
    std::printf("peak of the whole process at the end (every run joined): %.1f MB\n",
                bench::StatusKb("VmHWM:") / 1024.0);
    std::fflush(stdout);
    return 0;
}
