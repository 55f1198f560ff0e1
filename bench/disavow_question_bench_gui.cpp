// The question before a disavow of 100,000 ticked rows (half of them sent before) against a
// journal of 1,000,000 links the platform took, on the main window (offscreen). Per round:
//   - from "拒绝勾选外链" to the question shown (the keep-list, the links sent before and those
//     whose batch got no answer are read on the database thread);
//   - the UI thread's longest stall meanwhile: the longest gap between two ticks of a 5 ms
//     timer, from before the command to the question shown.
// The question is answered 取消 each round. Figures are min / median / max, in milliseconds.
//
//   build-xxx/bench/disavow_question_bench_gui [rounds]
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_rows.h"
#include "bench/journal_rows.h"
#include "gui/link_model.h"
#include "gui/main_window.h"
#include "store/database.h"

using namespace brevink;

namespace {

struct Figures {
    std::vector<double> ms;
    void Print(const char* name) const {
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        std::printf("| %s | %.0f | %.0f | %.0f |\n", name, sorted.front(),
                    sorted[sorted.size() / 2], sorted.back());
    }
};

QMessageBox* OpenQuestion(QWidget& window) {
    for (QMessageBox* box : window.findChildren<QMessageBox*>()) {
        if (box->isVisible() && box->objectName() == QStringLiteral("消息框_确认提交")) {
            return box;
        }
    }
    return nullptr;
}

// One command up to its question; the time it took and the UI thread's longest stall.
void AskOnce(MainWindow& window, Figures& shown, Figures& stall) {
    QEventLoop loop;
    QTimer turn;
    turn.setInterval(5);
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 worst = 0;
    qint64 done = -1;
    QObject::connect(&turn, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        worst = std::max(worst, now - last);
        last = now;
        if (QMessageBox* box = OpenQuestion(window); box != nullptr && done < 0) {
            done = now;
            for (QAbstractButton* button : box->buttons()) {
                if (button->text() == QStringLiteral("取消")) {
                    button->click();
                }
            }
            loop.quit();
        }
    });
    clock.start();
    turn.start();
    window.controls().links.menu.reject->trigger();
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);  // a hang guard
    loop.exec();
    if (done < 0) {
        std::fprintf(stderr, "no question\n");
        std::exit(1);
    }
    shown.ms.push_back(static_cast<double>(done) / 1e6);
    stall.ms.push_back(static_cast<double>(worst) / 1e6);
}

}  // namespace

int main(int argc, char** argv) {
    bench::OffscreenUnlessSet();
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
    QTemporaryDir folder;
    const std::string settingsPath = folder.filePath(QStringLiteral("配置.ini")).toStdString();
    {
        std::string why;
        std::unique_ptr<JournalDb> db =
            JournalDb::Open(folder.filePath(QStringLiteral("brevink.db")).toStdString(), &why);
        if (!db) {
            std::fprintf(stderr, "%s\n", why.c_str());
            return 1;
        }
        DisavowJournal journal(*db);
        bench::FillJournal(journal);
    }
    Globals globals;
    globals.settingsPath = settingsPath;
    globals.AccountSession = "BDUSS=bench;";
    globals.AccountName = "demo";
    MainWindow window(globals);
    window.show();
    window.controls().links.siteCombo->addItem(QString::fromUtf8(bench::kJournalSite));
    LinkTable& table = globals.table.LinkRecords;
    table.Append(bench::JournalRows());
    table.Tick(TickOp::Check, nullptr, table.Generation());
    window.linkModel().FlushToView();
    QCoreApplication::processEvents();

    Figures shown, stall;
    for (int round = 0; round < rounds; ++round) {
        AskOnce(window, shown, stall);
        bench::Wait(50);
    }
    window.StopRuns();
    std::printf(
        "the question for %zu ticked rows (%zu sent before) against %zu sent links, %d "
        "rounds\n",
        bench::kJournalRows, bench::kJournalRows / 2, bench::kJournalLinks, rounds);
    std::printf("| figure | min ms | median ms | max ms |\n|---|---|---|---|\n");
    shown.Print("command to question shown");
    stall.Print("longest UI-thread stall");
    return 0;
}
