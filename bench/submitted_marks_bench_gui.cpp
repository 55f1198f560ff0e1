// Marking the rows already submitted, as the window does after a query: 100,000 rows (half of
// them submitted) in the main window's link list (offscreen) against a journal of 1,000,000
// links taken by the platform. Per round:
//   - the whole marking: from SubmittedMarks::Refresh (on the UI thread) to the marks set on
//     the UI thread (wall time; the look-up runs on its own thread);
//   - the UI thread's longest stall meanwhile: the longest gap between two ticks of a 5 ms timer
//     that also reads the table (as a repaint would), from before Refresh to 30 ms after the
//     marks are set (the list's repaint included);
//   - the reference: the journal's SubmittedUrls for the same rows alone, on the calling thread
//     (the look-up the marking cannot go below).
// Each round starts from fresh rows (a new table generation, as after a query); reference and
// subject alternate which goes first. Figures are min / median / max, in milliseconds.
//
//   build-xxx/bench/submitted_marks_bench_gui [rounds] [folder for brevink.db (default: /tmp)]
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/journal_rows.h"
#include "gui/link_model.h"
#include "gui/main_window.h"
#include "gui/submitted_marks.h"
#include "store/database.h"
#include "store/disavow_journal.h"

using namespace brevink;

namespace {

using bench::FillJournal;
using bench::kJournalLinks;
constexpr const char* kSite = bench::kJournalSite;

struct Figures {
    std::vector<double> ms;
    void Print(const char* name) const {
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        std::printf("| %s | %.0f | %.0f | %.0f |\n", name, sorted.front(),
                    sorted[sorted.size() / 2], sorted.back());
    }
};

double MsOf(qint64 ns) {
    return static_cast<double>(ns) / 1e6;
}

// One marking as the window runs it; its wall time and the UI thread's longest stall.
void MarkOnce(SubmittedMarks& marks, Database& database, const LinkTable& table, Figures& whole,
              Figures& stall) {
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
        const bool marked = table.Read([](const LinkTable& rows) {
            return (rows.Row(0).marks & kMarkSubmitted) != 0;  // all are set in one pass
        });
        if (marked && done < 0) {
            done = now;
            QTimer::singleShot(30, &loop, &QEventLoop::quit);
        }
    });
    clock.start();
    marks.Refresh(database, kSite);
    turn.start();
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);  // a hang guard
    loop.exec();
    if (done < 0) {
        std::fprintf(stderr, "the rows were not marked\n");
        std::exit(1);
    }
    whole.ms.push_back(MsOf(done));
    stall.ms.push_back(MsOf(worst));
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
    std::string folder = argc > 2 ? argv[2] : "";
    const bool own = folder.empty();
    if (own) {
        char pattern[] = "/tmp/submitted_marks_bench.XXXXXX";
        folder = mkdtemp(pattern);
    }
    std::string why;
    std::unique_ptr<JournalDb> db = JournalDb::Open(folder + "/brevink.db", &why);
    if (!db) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return 1;
    }
    {
        DisavowJournal journal(*db);
        FillJournal(journal);
    }
    db.reset();
    Database database(folder + "/brevink.db");  // as the window owns its file

    QTemporaryDir settings;
    Globals globals;
    globals.settingsPath = settings.filePath(QStringLiteral("配置.ini")).toStdString();
    MainWindow window(globals);
    window.show();
    LinkModel& model = window.linkModel();
    LinkTableState& state = globals.table;
    SubmittedMarks marks(state, &model, nullptr);

    const std::vector<InboundLink> rows = bench::JournalRows();
    std::vector<std::string> urls;
    for (const InboundLink& row : rows) {
        urls.push_back(row.url);
    }
    Figures whole, stall, reference;
    size_t found = 0;
    for (int round = 0; round < rounds; ++round) {
        state.LinkRecords.Clear();
        state.LinkRecords.Append(rows);
        model.FlushToView();
        QCoreApplication::processEvents();
        const auto lookUp = [&] {
            QElapsedTimer clock;
            clock.start();
            database.Run([&](JournalDb& journal) {
                found = DisavowJournal(journal).SubmittedUrls(kSite, urls).size();
            });
            reference.ms.push_back(MsOf(clock.nsecsElapsed()));
        };
        if (round % 2 == 1) {
            lookUp();
        }
        MarkOnce(marks, database, state.LinkRecords, whole, stall);
        if (round % 2 == 0) {
            lookUp();
        }
    }
    marks.Stop();
    database.Stop();
    std::printf("marking %zu rows (%zu submitted) against %zu submitted links, %d rounds\n",
                rows.size(), found, kJournalLinks, rounds);
    std::printf("| figure | min ms | median ms | max ms |\n|---|---|---|---|\n");
    whole.Print("marking, Refresh to marks set");
    reference.Print("reference: SubmittedUrls alone");
    stall.Print("longest UI-thread stall");
    if (own) {
        std::filesystem::remove_all(folder);
    }
    return 0;
}
