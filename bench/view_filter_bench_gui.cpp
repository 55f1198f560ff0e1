// Switching the view filter of the main list (offscreen) at N rows, as the user picks the
// entries of the popup menu; a hundredth of the rows are new, a fifth ticked. Per command and
// round, in ms:
//   - the UI thread's longest stall (gaps of a 10 ms timer) from before the click to after the
//     list's repaint;
//   - the click handler (the UI thread busy at once), the whole command to the repaint (after
//     the view made on a worker is shown) and the UI thread's CPU time over it.
// min / median / max, then the stall and the UI CPU of every round.
// Commands: 只显示新外链 and back to every row, 只显示已勾选的外链 and back; and, as the
// baseline, the way 只显示新外链 worked before the view filter: every row of the view hidden or
// shown one by one (QTableView::setRowHidden), and all shown again. Round 1 is the first
// command of the process; the order of the two ways flips every round.
//
// The baseline grows faster than the rows (at 20,000 rows it takes 0.6 s): a third argument of
// 0 leaves it out.
//
//   build-xxx/bench/view_filter_bench_gui [rows] [rounds] [baseline: 1 or 0]
#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QMenu>
#include <QTableView>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_rows.h"
#include "bench/ui_stall.h"
#include "gui/link_model.h"
#include "gui/main_window.h"
#include "table/heap_tuning.h"

using namespace brevink;
using namespace brevink::bench;

namespace {

constexpr int kHangGuardMs = 120000;

using Figures = CommandFigures;

class Bench {
  public:
    Bench(MainWindow& window, LinkTable& table)
        : table_(table),
          view_(window.findChild<QTableView*>(QStringLiteral("超级列表框1"))),
          menu_(window.findChild<QMenu*>(QStringLiteral("菜单_超列右键菜单"))),
          status_(window.findChild<QLabel*>(QStringLiteral("标签_状态"))),
          clock_(view_->viewport(), kHangGuardMs) {}

    // The status line names the view: it is on screen.
    std::function<bool()> Says(const char* view) const {
        return [this, text = QString::fromUtf8(view) + QStringLiteral("；")] {
            return status_->text().startsWith(text);
        };
    }

    // One command, timed to the list's repaint after `done` (a view made on a worker is shown).
    void Command(
        const std::function<void()>& click, Figures& figures,
        const std::function<bool()>& done = [] { return true; }) {
        clock_.Time(click, figures, done);
    }
    void Pick(const char* caption) {
        for (QAction* action : menu_->actions()) {
            if (action->objectName() == QString::fromUtf8(caption)) {
                action->trigger();
            }
        }
    }
    // The earlier 只显示新外链: each row of the view hidden unless it is new.
    void HideRowByRow(bool on) {
        std::vector<char> isNew;
        table_.Read([&](const LinkTable& rows) {
            isNew.resize(rows.Size());
            for (size_t position = 0; position < rows.Size(); ++position) {
                isNew[position] = (rows.Row(position).marks & kMarkNew) != 0;
            }
        });
        const int shown = view_->model()->rowCount();
        for (int row = 0; row < shown; ++row) {
            view_->setRowHidden(row, on && isNew[static_cast<size_t>(row)] == 0);
        }
    }

  private:
    LinkTable& table_;
    QTableView* view_;
    QMenu* menu_;
    QLabel* status_;
    CommandClock clock_;
};

}  // namespace

int main(int argc, char** argv) {
    brevink::KeepHeapForLargeTables();
    bench::OffscreenUnlessSet();
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    const bool baseline = argc > 3 ? std::atoi(argv[3]) != 0 : true;

    QTemporaryDir dir;
    Globals globals;
    globals.settingsPath = dir.filePath(QStringLiteral("settings.ini")).toStdString();
    MainWindow window(globals);
    window.show();
    LinkTable& table = globals.table.LinkRecords;
    bench::FillTable(table, rows, false);
    std::vector<uint32_t> fresh;
    for (int id = 0; id < rows; id += 100) {
        fresh.push_back(static_cast<uint32_t>(id));
    }
    table.SetMarkOfIds(fresh, kMarkNew, true, table.Generation());
    globals.table.TitlesDone = true;
    globals.table.RanksDone = true;
    window.linkModel().FlushToView();
    Wait(100);
    Bench bench(window, table);

    const char* names[] = {"只显示新外链 (view filter)",
                           "显示全部外链 (after it)",
                           "只显示已勾选的外链",
                           "显示全部外链 (after it)",
                           "before: new rows by setRowHidden",
                           "before: all rows shown again"};
    std::vector<Figures> figures(std::size(names));
    const auto viewFilter = [&] {
        bench.Command([&] { bench.Pick("只显示新外链"); }, figures[0], bench.Says("只显示新外链"));
        bench.Command([&] { bench.Pick("显示全部外链"); }, figures[1]);
        bench.Command([&] { bench.Pick("只显示已勾选的外链"); }, figures[2],
                      bench.Says("只显示已勾选的外链"));
        bench.Command([&] { bench.Pick("显示全部外链"); }, figures[3]);
    };
    const auto rowByRow = [&] {
        if (!baseline) {
            return;
        }
        bench.Command([&] { bench.HideRowByRow(true); }, figures[4]);
        bench.Command([&] { bench.HideRowByRow(false); }, figures[5]);
    };
    for (int round = 0; round < rounds; ++round) {
        if (round % 2 == 0) {
            viewFilter();
            rowByRow();
        } else {
            rowByRow();
            viewFilter();
        }
    }

    std::printf("%d rows, %d rounds, min / median / max in ms\n\n", rows, rounds);
    std::printf(
        "| command | UI stall | click handler | whole command | its UI CPU |\n"
        "|---|---|---|---|---|\n");
    for (size_t command = 0; command < std::size(names); ++command) {
        const Figures& f = figures[command];
        if (f.stall.empty()) {
            continue;
        }
        std::printf("| %s | %s | %s | %s | %s |\n", names[command], Cell(f.stall).c_str(),
                    Cell(f.handler).c_str(), Cell(f.whole).c_str(), Cell(f.wholeCpu).c_str());
    }
    std::printf("\nEvery round, UI stall / UI CPU of the whole command (ms):\n\n");
    for (size_t command = 0; command < std::size(names); ++command) {
        const Figures& f = figures[command];
        if (!f.stall.empty()) {
            std::printf("- %s: %s\n", names[command], PerRound(f.stall, f.wholeCpu).c_str());
        }
    }
    return 0;
}
