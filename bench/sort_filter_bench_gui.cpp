// Sort and filter on the real link list of the main window (offscreen), as the user runs them:
// a click on a column header, and "过 滤" in the filter window. Per command and round:
//   - the UI thread's longest stall: the longest gap between two ticks of a 10 ms timer from
//     before the click to after the repaint;
//   - the whole command: from the click to the end of the list's repaint (wall time; for the
//     filter, the repaint after the worker's answer is applied), the UI thread's CPU time over
//     the same span, and the part spent inside the click handler;
//   - the new order alone as the command computes it (SortedOrder; FilterTable's partition),
//     against its reference in the same round: std::stable_sort / std::stable_partition of
//     the ids by the same key or predicate, read from the same table record by record
//     (memory order), as ours reads them. CPU time of the UI thread, which a loaded machine
//     disturbs less than wall time.
// The rows come from a real query of a sandbox site (a click on "开始查询", no lookups), and
// round 1's first command is the first header click after it: cold, as the user's is. Each
// command is given before its two order computations (ours, the reference), so the bench never
// warms the memory a command then uses; reference and subject alternate which goes first.
// Figures are min / median / max over the rounds, in milliseconds, and then the UI stall and UI
// CPU of every command in every round.
//
//   build-xxx/bench/sort_filter_bench_gui [rows] [rounds]
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_rows.h"
#include "bench/ui_stall.h"
#include "gui/filter_window.h"
#include "gui/link_model.h"
#include "gui/main_window.h"
#include "support/sandbox_process.h"
#include "table/filter_table.h"
#include "table/heap_tuning.h"
#include "table/sort_table.h"
#include "web/codepage.h"

using namespace brevink;
using bench::Wait;
using namespace brevink::bench;

namespace {

constexpr int kHangGuardMs = 60000;

// The command's figures, and per round the order computed in fresh memory (ours) and by the
// reference.
struct Figures : CommandFigures {
    std::vector<double> ours, reference;
};

// Clicks "开始查询" and waits until the run has ended and every row is in the list.
bool QueryAndWait(MainWindow& window, Globals& globals) {
    auto* start = window.findChild<QPushButton*>(QStringLiteral("按钮_开始查询"));
    start->click();
    QElapsedTimer guard;
    guard.start();
    const auto over = [&] {
        return !globals.table.QueryRunning.load() && start->isEnabled() &&
               start->text() == QStringLiteral("开始查询") &&
               static_cast<size_t>(window.linkModel().rowCount()) ==
                   globals.table.LinkRecords.RowCount();
    };
    while (!over() && guard.elapsed() < 10 * kHangGuardMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return over();
}

class Bench {
  public:
    Bench(Globals& globals, MainWindow& window)
        : globals_(globals),
          table_(globals.table.LinkRecords),
          view_(window.findChild<QAbstractItemView*>(QStringLiteral("超级列表框1"))),
          clock_(view_->viewport(), kHangGuardMs) {
        auto* menu = window.findChild<QMenu*>(QStringLiteral("菜单_超列右键菜单"));
        for (QAction* action : menu->actions()) {
            if (action->objectName() == QStringLiteral("高级过滤")) {
                action->trigger();
            }
        }
        filter_ = window.findChild<FilterWindow*>();
        filter_->findChild<QLineEdit*>(QStringLiteral("编辑框_外链URL"))
            ->setText(QString::fromLatin1(kKeyword));
        filter_->findChild<QRadioButton*>(QStringLiteral("单选框_外链URL"))->setChecked(true);
        filterButton_ = filter_->findChild<QPushButton*>(QStringLiteral("按钮1"));
        result_ = filter_->findChild<QLabel*>(QStringLiteral("标签_结果"));
    }

    // One command as the user gives it, timed to the repainted list after `done` (the filter's
    // worker has answered).
    void Command(
        const std::function<void()>& click, Figures& figures,
        const std::function<bool()>& done = [] { return true; }) {
        clock_.Time(click, figures, done);
    }

    void ClickHeader(int column) {
        QHeaderView* columns = ColumnHeader();
        QWidget* header = columns->viewport();
        const QPointF at(columns->sectionViewportPosition(column) + 10, 5);
        const QPointF global = header->mapToGlobal(at);
        QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(header, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(header, &release);
    }
    // The filter window's result line is emptied first: the filter has answered when it says
    // something again.
    void ClickFilter() {
        result_->clear();
        filterButton_->click();
    }
    bool FilterAnswered() const { return !result_->text().isEmpty(); }
    // The list's column header (a tree view's header, a table view's horizontal one).
    QHeaderView* ColumnHeader() const {
        for (QHeaderView* header : view_->findChildren<QHeaderView*>()) {
            if (header->orientation() == Qt::Horizontal) {
                return header;
            }
        }
        return nullptr;
    }

    // Ours: the ascending order of the sort command; the reference: std::stable_sort of the
    // ids in display order by the same key, read record by record (memory order) as ours is.
    double OursSort(int column) {
        const double cpu = ThreadCpuMs();
        uint64_t generation = 0;
        sink_ = SortedOrder(table_, column, true, generation);
        return ThreadCpuMs() - cpu;
    }
    double ReferenceSort(int column) {
        const double cpu = ThreadCpuMs();
        std::vector<uint32_t> ids;
        std::vector<int> keyOf;
        table_.Read([&](const LinkTable& rows) {
            ids.resize(rows.Size());
            keyOf.resize(rows.Size());
            for (uint32_t id = 0; id < rows.Size(); ++id) {  // records in memory order
                keyOf[id] = std::max(SortKeyOf(rows.RowById(id), column), -1);  // one group below 0
            }
            for (size_t position = 0; position < rows.Size(); ++position) {
                ids[position] = rows.IdAt(position);
            }
        });
        std::stable_sort(ids.begin(), ids.end(),
                         [&keyOf](uint32_t a, uint32_t b) { return keyOf[a] < keyOf[b]; });
        sink_ = std::move(ids);
        return ThreadCpuMs() - cpu;
    }

    // Ours: the filter's partition without applying it; the reference: std::stable_partition
    // of the ids in display order by the same predicate, tested record by record.
    double OursFilter() {
        const double cpu = ThreadCpuMs();
        FilterTable(globals_.table, FilterField::Url, kKeyword, false,
                    [this](std::vector<uint32_t> order, uint64_t) { sink_ = std::move(order); });
        return ThreadCpuMs() - cpu;
    }
    double ReferenceFilter() {
        const double cpu = ThreadCpuMs();
        std::vector<uint32_t> order;
        table_.Read([&](const LinkTable& rows) {
            std::vector<char> matchOf(rows.Size());
            for (uint32_t id = 0; id < rows.Size(); ++id) {  // records in memory order
                matchOf[id] = FieldContains(rows.RowById(id), FilterField::Url, kKeyword);
            }
            order.resize(rows.Size());
            for (size_t position = 0; position < rows.Size(); ++position) {
                order[position] = rows.IdAt(position);
            }
            std::stable_partition(order.begin(), order.end(),
                                  [&matchOf](uint32_t id) { return matchOf[id] != 0; });
        });
        sink_ = std::move(order);
        return ThreadCpuMs() - cpu;
    }

  private:
    static constexpr const char* kKeyword = "thread";

    Globals& globals_;
    LinkTable& table_;
    QAbstractItemView* view_;
    CommandClock clock_;
    FilterWindow* filter_ = nullptr;
    QPushButton* filterButton_ = nullptr;
    QLabel* result_ = nullptr;
    std::vector<uint32_t> sink_;
};

}  // namespace

int main(int argc, char** argv) {
    brevink::KeepHeapForLargeTables();
    bench::OffscreenUnlessSet();
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 7;

    test::SandboxOptions options;
    options.links = rows;
    options.pageHosts = 50;
    test::SandboxProcess sandbox(options);
    if (!sandbox.Started()) {
        std::fprintf(stderr, "the sandbox did not start: %s\n", sandbox.Error().c_str());
        return 1;
    }
    QTemporaryDir dir;
    Globals globals;
    globals.settingsPath = dir.filePath(QStringLiteral("settings.ini")).toStdString();
    globals.endpoints = sandbox.Endpoints();
    globals.AccountSession = sandbox.SessionCookie();
    MainWindow window(globals);
    window.findChild<QComboBox*>(QStringLiteral("组合框_域名"))
        ->addItem(QStringLiteral("www.example-a.com"));
    window.show();
    if (!QueryAndWait(window, globals)) {
        std::fprintf(stderr, "the query did not end\n");
        return 1;
    }
    Bench bench(globals, window);
    Wait(100);

    // The sorts first: round 1 begins with the first header click after the query.
    const char* names[] = {"sort by URL length", "sort by anchor length", "sort by title length",
                           "sort by rank", "filter URL contains \"thread\""};
    const int columns[] = {1, 2, 3, 4, 0};  // 0: the filter
    std::vector<Figures> figures(5);
    for (int round = 0; round < rounds; ++round) {
        for (int command = 0; command < 5; ++command) {
            Figures& f = figures[static_cast<size_t>(command)];
            const int column = columns[command];
            if (column == 0) {
                bench.Command([&] { bench.ClickFilter(); }, f,
                              [&] { return bench.FilterAnswered(); });
            } else {
                bench.Command([&] { bench.ClickHeader(column); }, f);
            }
            const auto ours = [&] {
                f.ours.push_back(column == 0 ? bench.OursFilter() : bench.OursSort(column));
            };
            const auto reference = [&] {
                f.reference.push_back(column == 0 ? bench.ReferenceFilter()
                                                  : bench.ReferenceSort(column));
            };
            if (round % 2 == 0) {
                ours();
                reference();
            } else {
                reference();
                ours();
            }
        }
    }

    std::printf("%d rows, %d rounds, min / median / max in ms\n\n", rows, rounds);
    const Figures& first = figures[0];
    std::printf(
        "first header click after the query (round 1): UI stall %.1f ms, whole command %.1f ms, "
        "its UI CPU %.1f ms\n\n",
        first.stall[0], first.whole[0], first.wholeCpu[0]);
    std::printf(
        "| command | UI stall | whole command | its UI CPU | click handler | new order, ours "
        "(CPU) | reference (CPU) | ratio (medians) |\n|---|---|---|---|---|---|---|---|\n");
    for (int command = 0; command < 5; ++command) {
        const Figures& f = figures[static_cast<size_t>(command)];
        std::printf("| %s | %s | %s | %s | %s | %s | %s | %.2f |\n", names[command],
                    Cell(f.stall).c_str(), Cell(f.whole).c_str(), Cell(f.wholeCpu).c_str(),
                    Cell(f.handler).c_str(), Cell(f.ours).c_str(), Cell(f.reference).c_str(),
                    SpreadOf(f.ours).median / SpreadOf(f.reference).median);
    }
    std::printf("\nEvery round, UI stall / UI CPU of the whole command (ms):\n\n");
    for (int command = 0; command < 5; ++command) {
        const Figures& f = figures[static_cast<size_t>(command)];
        std::printf("- %s: %s\n", names[command], PerRound(f.stall, f.wholeCpu).c_str());
    }
    return 0;
}
