// The UI thread while long file work runs as jobs, at N rows (default 1,000,000), on the real
// main window (offscreen), each command given as the user gives it:
//   - export CSV of every row (the export dialog, then the job: rows read in slices, the file
//     made and written atomically);
//   - export the disavow file with domain: lines, every row ticked (so the file fits the limits);
//   - import of an N-line tick list naming every row (the file dialog, then the job);
//   - Ctrl+A and Ctrl+C of every row (the text made on the worker, then the clipboard).
// Per command: the UI stall, the longest gap between two ticks of a 5 ms timer on the UI thread
// that also reads the table as the list's painting does (from just before the command to 30 ms
// after its last word on the status line), and the wall time from the command to that word,
// and the UI thread's CPU time over it. Reference: the same timer over an idle second (the stall
// figure's floor). Commands are interleaved round by round; min / median / max, then every
// round. Peak memory (VmHWM) at the end.
//
//   build/bench/file_jobs_bench_gui [rows] [rounds]
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_rows.h"
#include "bench/process_stats.h"
#include "bench/ui_stall.h"
#include "gui/export_dialog.h"
#include "gui/link_list_view.h"
#include "gui/link_model.h"
#include "gui/main_window.h"

using namespace brevink;

namespace {

struct Figures {
    const char* name;
    std::function<void()> prepare;  // before the measure: a dialog opened and filled
    std::function<void()> command;
    QString doneText;  // the status line starts with it when the command is over
    std::vector<double> stall = {};
    std::vector<double> wall = {};
    std::vector<double> cpu = {};  // the UI thread's, over the same span as the wall time
};

std::string Cell(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    char text[64];
    std::snprintf(text, sizeof text, "%.1f / %.1f / %.1f", values.front(),
                  values[values.size() / 2], values.back());
    return text;
}

// Runs `command` and the event loop until `over` holds (or, with no command, for `idleMs`):
// the longest gap between ticks and the time to `over`, in ms.
void Measure(const LinkTable& table, const std::function<void()>& command,
             const std::function<bool()>& over, int idleMs, double& stall, double& wall) {
    QEventLoop loop;
    QTimer turn;
    turn.setInterval(5);
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 worst = 0;
    qint64 done = -1;
    size_t sink = 0;
    QObject::connect(&turn, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        worst = std::max(worst, now - last);
        last = now;
        sink += table.Read(
            [](const LinkTable& rows) { return rows.Size() > 0 ? rows.Row(0).url.size() : 0; });
        if (done < 0 && over && over()) {
            done = now;
            QTimer::singleShot(30, &loop, &QEventLoop::quit);
        }
    });
    clock.start();
    turn.start();
    if (command) {
        command();
    } else {
        QTimer::singleShot(idleMs, &loop, &QEventLoop::quit);
    }
    QTimer::singleShot(600000, &loop, &QEventLoop::quit);  // a hang guard
    loop.exec();
    if (command && done < 0) {
        std::fprintf(stderr, "the command did not end\n");
        std::exit(1);
    }
    stall = static_cast<double>(worst) / 1e6;
    wall = static_cast<double>(command ? done : clock.nsecsElapsed()) / 1e6 + (sink % 1);
}

QAction* Entry(MainWindow& window, const char* name) {
    for (QAction* action :
         window.findChild<QMenu*>(QStringLiteral("菜单_超列右键菜单"))->actions()) {
        if (action->objectName() == QString::fromUtf8(name)) {
            return action;
        }
    }
    std::fprintf(stderr, "no entry %s\n", name);
    std::exit(1);
}

// The dialog opened and filled; its OK is the command.
QAbstractButton* Export(MainWindow& window, ExportFormat format, bool wholeHosts,
                        const QString& path) {
    Entry(window, "导出…")->trigger();
    auto* dialog = window.findChild<ExportDialog*>(QStringLiteral("对话框_导出"));
    dialog->findChild<QComboBox*>(QStringLiteral("组合框_导出格式"))
        ->setCurrentIndex(static_cast<int>(format));
    dialog->findChild<QCheckBox*>(QStringLiteral("选择框_整域名"))->setChecked(wholeHosts);
    dialog->findChild<QRadioButton*>(QStringLiteral("单选框_全部行"))->setChecked(true);
    dialog->findChild<QLineEdit*>(QStringLiteral("编辑框_导出路径"))->setText(path);
    dialog->setObjectName(QString());  // the next export finds its own dialog
    return dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
}

void SendKey(QWidget* widget, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::ControlModifier);
    QCoreApplication::sendEvent(widget, &press);
}

}  // namespace

int main(int argc, char** argv) {
    bench::OffscreenUnlessSet();
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;

    QTemporaryDir dir;
    Globals globals;
    globals.settingsPath = dir.filePath(QStringLiteral("settings.ini")).toStdString();
    MainWindow window(globals);
    window.show();
    LinkTable& table = globals.table.LinkRecords;
    bench::FillTable(table, rows, true);
    table.Tick(TickOp::Check, nullptr, table.Generation());  // whole hosts fit the limits
    globals.table.TitlesDone = true;
    globals.table.RanksDone = true;
    window.linkModel().FlushToView();
    auto* view = window.findChild<LinkListView*>(QStringLiteral("超级列表框1"));
    auto* status = window.findChild<QLabel*>(QStringLiteral("标签_状态"));
    view->setFocus();

    const QString list = dir.filePath(QStringLiteral("list.txt"));
    {
        std::ofstream out(list.toStdString(), std::ios::binary);
        table.Read([&](const LinkTable& shown) {
            for (size_t position = 0; position < shown.Size(); ++position) {
                out << shown.Row(position).url << '\n';
            }
        });
    }
    int serial = 0;
    auto fresh = [&](const char* name) {
        return dir.filePath(QString::fromUtf8(name) + QString::number(++serial));
    };
    QAbstractButton* ok = nullptr;
    QFileDialog* files = nullptr;
    std::vector<Figures> commands = {
        {"export CSV, every row",
         [&] { ok = Export(window, ExportFormat::Csv, false, fresh("out.csv")); },
         [&] { ok->click(); }, QStringLiteral("已导出 ")},
        {"export disavow file, domain: lines",
         [&] { ok = Export(window, ExportFormat::Disavow, true, fresh("disavow.txt")); },
         [&] { ok->click(); }, QStringLiteral("已导出拒绝文件到 ")},
        {"import tick list naming every row",
         [&] {
             Entry(window, "导入勾选列表…")->trigger();
             files = window.findChild<QFileDialog*>(QStringLiteral("对话框_导入勾选列表"));
             files->setObjectName(QString());
             files->selectFile(list);
         },
         [&] { static_cast<QDialog*>(files)->accept(); }, QStringLiteral("已从 ")},
        {"Ctrl+C of every row (after Ctrl+A)", [&] { SendKey(view, Qt::Key_A); },
         [&] { SendKey(view, Qt::Key_C); }, QStringLiteral("已复制 ")},
    };
    std::vector<double> idleStall;
    for (int round = 0; round < rounds; ++round) {
        for (Figures& command : commands) {
            command.prepare();
            bench::Wait(50);
            status->clear();
            double stall = 0;
            double wall = 0;
            const double cpu = bench::ThreadCpuMs();
            Measure(
                table, command.command, [&] { return status->text().startsWith(command.doneText); },
                0, stall, wall);
            command.cpu.push_back(bench::ThreadCpuMs() - cpu);
            command.stall.push_back(stall);
            command.wall.push_back(wall);
            bench::Wait(50);
        }
        double stall = 0;
        double wall = 0;
        Measure(table, {}, {}, 1000, stall, wall);
        idleStall.push_back(stall);
    }
    std::printf("%d rows, %d rounds (ms, min / median / max)\n\n", rows, rounds);
    std::printf(
        "| command | UI stall | command to its last word | UI CPU (with the timer's reads) |\n"
        "|---|---|---|---|\n");
    for (const Figures& command : commands) {
        std::printf("| %s | %s | %s | %s |\n", command.name, Cell(command.stall).c_str(),
                    Cell(command.wall).c_str(), Cell(command.cpu).c_str());
    }
    std::printf("| reference: idle, 1 s | %s | - | - |\n", Cell(idleStall).c_str());
    std::printf("\nEvery round, UI stall / UI CPU (ms):\n\n");
    for (const Figures& command : commands) {
        std::printf("- %s: %s\n", command.name,
                    bench::PerRound(command.stall, command.cpu).c_str());
    }
    std::printf("\npeak memory (VmHWM) %ld MB\n", bench::StatusKb("VmHWM:") / 1024);
    return 0;
}
