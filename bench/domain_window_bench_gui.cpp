// The 外链域名 window at scale, in the real main window (offscreen): N links over D registrable
// domains (two hosts each, anchors on every other row), a fifth ticked. Per round, in a fresh
// window state:
//   - open: "外链域名…" to the domains shown (the count runs on a worker thread), and the UI
//     thread's longest stall meanwhile (the longest gap between ticks of a 10 ms timer);
//   - sort: a header click on every column, each timed on the UI thread to the repaint;
//   - narrow: typing "d12" one key at a time, each key timed to the repaint;
//   - tick: "勾选这些域名的外链" on 100 selected domains, to the ticks shown in the window again,
//     with the longest UI stall meanwhile.
//
//   build/bench/domain_window_bench_gui [links] [domains] [rounds]
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_rows.h"
#include "gui/domain_window.h"
#include "gui/link_model.h"
#include "gui/main_window.h"
#include "table/heap_tuning.h"

using namespace brevink;

namespace {

constexpr int kHangGuardMs = 600000;

// The longest gap between ticks of a 10 ms timer on the UI thread while `until` is false.
struct StallWatch {
    QTimer ticker;
    QElapsedTimer sinceTick;
    qint64 longest = 0;
    StallWatch() {
        ticker.setInterval(10);
        QObject::connect(&ticker, &QTimer::timeout,
                         [this] { longest = std::max(longest, sinceTick.restart()); });
        sinceTick.start();
        ticker.start();
    }
};

void Fill(LinkTable& table, int links, int domains) {
    std::vector<InboundLink> page;
    for (int i = 0; i < links; ++i) {
        const int domain = i % domains;
        const int host = (i / domains) % 2;
        page.push_back({"http://h" + std::to_string(host) + ".d" + std::to_string(domain) +
                            ".com/page/" + std::to_string(i),
                        i % 2 == 0 ? "anchor " + std::to_string(i % 977) : std::string()});
        if (page.size() == 1000) {
            table.Append(page);
            page.clear();
        }
    }
    table.Append(page);
    std::vector<size_t> ticked;
    for (size_t i = 0; i < static_cast<size_t>(links); i += 5) {
        ticked.push_back(i);
    }
    table.Tick(TickOp::Check, &ticked, table.Generation());
}

// Runs the event loop until `done` (a 10 ms timer keeps it waking); false after the guard.
bool WaitUntil(const std::function<bool()>& done) {
    QTimer wake;
    wake.start(10);
    QElapsedTimer guard;
    guard.start();
    while (!done()) {
        if (guard.elapsed() > kHangGuardMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

double MsOf(const std::function<void()>& step) {
    QElapsedTimer clock;
    clock.start();
    step();
    QCoreApplication::processEvents();  // the repaint
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    KeepHeapForLargeTables();
    bench::OffscreenUnlessSet();
    QApplication app(argc, argv);
    const int links = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int domainCount = argc > 2 ? std::atoi(argv[2]) : 50000;
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 3;
    QTemporaryDir dir;
    Globals globals;
    globals.settingsPath = dir.filePath(QStringLiteral("settings.ini")).toStdString();
    MainWindow window(globals);
    window.show();
    Fill(globals.table.LinkRecords, links, domainCount);
    window.linkModel().FlushToView();
    QCoreApplication::processEvents();
    std::printf("%d links over %d domains\n", links, domainCount);

    for (int round = 1; round <= rounds; ++round) {
        // Open: from the menu entry to every domain shown.
        StallWatch openStall;
        QElapsedTimer clock;
        clock.start();
        window.controls().links.menu.domains->trigger();
        const double triggerMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        auto* domains = window.findChild<DomainWindow*>(QStringLiteral("窗口_外链域名"));
        WaitUntil([&] { return static_cast<int>(domains->model().DomainsTotal()) == domainCount; });
        const double openMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        std::printf(
            "round %d: open %.0f ms to %zu domains shown (the window made and shown in %.0f ms); "
            "longest UI stall %lld ms\n",
            round, openMs, domains->model().DomainsTotal(), triggerMs,
            static_cast<long long>(openStall.longest));

        double worstSort = 0;
        std::string sorts;
        for (int column = 0; column < kDomainColumns; ++column) {
            const double ms =
                MsOf([&] { domains->view()->sortByColumn(column, Qt::AscendingOrder); });
            worstSort = std::max(worstSort, ms);
            sorts += " " + std::to_string(static_cast<int>(ms + 0.5));
        }
        std::printf("round %d: sort by each column (ms):%s; worst %.0f ms\n", round, sorts.c_str(),
                    worstSort);

        double worstKey = 0;
        std::string keys;
        QString typed;
        for (const char key : std::string("d12")) {
            typed += QLatin1Char(key);
            const double ms = MsOf([&] { domains->narrowBox()->setText(typed); });
            worstKey = std::max(worstKey, ms);
            keys += " " + std::to_string(static_cast<int>(ms + 0.5));
        }
        std::printf("round %d: narrow, each key (ms):%s -> %d domains; worst %.0f ms\n", round,
                    keys.c_str(), domains->model().rowCount(), worstKey);
        domains->narrowBox()->clear();
        QCoreApplication::processEvents();

        // Tick the links of the first 100 domains shown.
        domains->view()->sortByColumn(kDomainNameColumn, Qt::AscendingOrder);
        domains->view()->selectionModel()->select(
            QItemSelection(domains->model().index(0, 0),
                           domains->model().index(99, kDomainColumns - 1)),
            QItemSelectionModel::ClearAndSelect);
        uint32_t tickedBefore = 0;
        for (int row = 0; row < 100; ++row) {
            tickedBefore += domains->model().At(row).ticked;
        }
        StallWatch tickStall;
        clock.restart();
        domains->tick->trigger();
        WaitUntil([&] {
            uint32_t ticked = 0;
            uint32_t all = 0;
            for (int row = 0; row < 100; ++row) {
                ticked += domains->model().At(row).ticked;
                all += domains->model().At(row).links;
            }
            return ticked == all && ticked != tickedBefore;
        });
        std::printf(
            "round %d: tick 100 domains' links, shown again after %.0f ms; longest UI "
            "stall %lld ms\n",
            round, static_cast<double>(clock.nsecsElapsed()) / 1e6,
            static_cast<long long>(tickStall.longest));
        globals.table.LinkRecords.Tick(TickOp::Uncheck, nullptr,
                                       globals.table.LinkRecords.Generation());
        delete domains;  // the next round opens a new window
        QCoreApplication::processEvents();
    }
    window.StopRuns();
    return 0;
}
