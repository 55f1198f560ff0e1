// Links in and out at 100,000 rows, on the real link list of the main window (offscreen):
//   - export CSV (ExportCsv and the atomic write) against the "----" text of 123.txt for the
//     same rows through the same write (ExportText);
//   - the disavow file (BuildDisavowFile, URL lines and domain: lines) through the same write;
//   - import of a 100,000-line disavow file (ReadTickList + ApplyTickList) against the least
//     work of an exact match: the lines split into a hash set, each row's URL looked up;
//   - 勾选同域名 for 1,000 selected rows and the keep-list marks for 500 kept hosts, each with
//     the list told (FlushToView), on the UI thread; reference: one pass taking every row's
//     host, the floor of any command by host;
//   - Ctrl+A and Ctrl+C of all rows as key events to the list; reference: the clipboard given
//     a ready text of the same length (the clipboard's own cost).
// Subject and reference alternate which goes first; round 1 is the first of the process.
// Wall time in milliseconds, min / median / max over the rounds.
//
//   build-xxx/bench/link_io_bench_gui [rows] [rounds]
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "bench/bench_rows.h"
#include "formats/csv_export.h"
#include "formats/disavow_file.h"
#include "formats/export_table.h"
#include "formats/row_copy.h"
#include "formats/tick_import.h"
#include "gui/link_list_view.h"
#include "gui/link_model.h"
#include "gui/main_window.h"
#include "gui/qt_text.h"
#include "table/host_marks.h"
#include "web/codepage.h"
#include "web/file_replace.h"
#include "web/url_model.h"

using namespace brevink;
using bench::Wait;

namespace {

double Time(const std::function<void()>& work) {
    QElapsedTimer timer;
    timer.start();
    work();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

std::string Cell(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    char text[64];
    std::snprintf(text, sizeof text, "%.1f / %.1f / %.1f", values.front(),
                  values[values.size() / 2], values.back());
    return text;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Row {
    const char* name;
    std::function<void()> subject;
    std::function<void()> reference;
    std::vector<double> ours = {};
    std::vector<double> floor = {};
};

void SendKey(QWidget* widget, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::ControlModifier);
    QCoreApplication::sendEvent(widget, &press);
}

}  // namespace

int main(int argc, char** argv) {
    bench::OffscreenUnlessSet();
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 7;

    QTemporaryDir dir;
    Globals globals;
    globals.settingsPath = dir.filePath(QStringLiteral("settings.ini")).toStdString();
    MainWindow window(globals);
    window.show();
    LinkTable& table = globals.table.LinkRecords;
    bench::FillTable(table, rows, true);
    globals.table.TitlesDone = true;
    globals.table.RanksDone = true;
    LinkModel* model = &window.linkModel();
    model->FlushToView();
    auto* view = window.findChild<LinkListView*>(QStringLiteral("超级列表框1"));
    Wait(100);

    const std::string out = dir.filePath(QStringLiteral("out")).toStdString();
    // A disavow file naming every row, one URL a line.
    LinkTable everyRow;
    table.Read([&](const LinkTable& shown) {
        std::vector<InboundLink> links;
        for (size_t position = 0; position < shown.Size(); ++position) {
            links.push_back({shown.Row(position).url.str(), ""});
        }
        everyRow.Append(links);
    });
    everyRow.Tick(TickOp::Check, nullptr, everyRow.Generation());
    const std::string listFile = BuildDisavowFile(everyRow, {"s", "d", false}).text;
    std::vector<size_t> selected;
    for (size_t position = 0; position < 1000; ++position) {
        selected.push_back(position * static_cast<size_t>(rows) / 1000);
    }
    KeepRules keptA;
    KeepRules keptB;
    for (int host = 0; host < 500; ++host) {
        keptA.hosts.insert("www" + std::to_string(host) + ".example.com");
        keptB.hosts.insert("www" + std::to_string(host + 500) + ".example.com");
    }
    bool flip = false;
    size_t sink = 0;
    auto hostFloor = [&] {
        table.Read([&](const LinkTable& shown) {
            std::string url;
            for (size_t position = 0; position < shown.Size(); ++position) {
                sink += UrlHost(shown.Row(position).url.Joined(url)).size();
            }
        });
    };
    QString sameLength;

    std::vector<Row> table_rows = {
        {"export CSV (file written)", [&] { WriteFileAtomically(out, ExportCsv(table)); },
         [&] { WriteFileAtomically(out, ExportText(table)); }},
        {"export disavow file, domain: lines",
         [&] {
             WriteFileAtomically(out, BuildDisavowFile(table, {"s", "d", true}).text);
         },
         [&] { WriteFileAtomically(out, ExportText(table)); }},
        {"import 100,000-line disavow file",
         [&] {
             const TickList list = ReadTickList(listFile);
             sink += ApplyTickList(table, list, model->ShownGeneration()).matched;
             model->FlushToView();
         },
         [&] {
             std::unordered_set<std::string_view> lines;
             std::string_view rest = listFile;
             while (!rest.empty()) {
                 const size_t end = rest.find('\n');
                 lines.insert(rest.substr(0, end));
                 rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
             }
             table.Read([&](const LinkTable& shown) {
                 std::string url;
                 for (size_t position = 0; position < shown.Size(); ++position) {
                     sink += lines.contains(shown.Row(position).url.Joined(url)) ? 1 : 0;
                 }
             });
         }},
        {"勾选同域名, 1,000 rows selected",
         [&] {
             sink += TickSameHosts(table, selected, model->ShownGeneration());
             model->FlushToView();
         },
         hostFloor},
        {"keep-list marks, 500 kept hosts",
         [&] {
             flip = !flip;
             sink += MarkKeptRows(table, flip ? keptA : keptB, model->ShownGeneration());
             model->FlushToView();
         },
         hostFloor},
        {"Ctrl+A, all rows", [&] { SendKey(view, Qt::Key_A); }, [&] {}},
        {"Ctrl+C, all rows selected",
         [&] {
             SendKey(view, Qt::Key_C);
             sink += static_cast<size_t>(QApplication::clipboard()->text().size());
         },
         [&] {
             QApplication::clipboard()->setText(sameLength);
             sink += static_cast<size_t>(QApplication::clipboard()->text().size());
         }},
    };
    SendKey(view, Qt::Key_A);
    sameLength = QString(toQt(RowsAsTabText(table, model->SelectedRows())).size(), QChar('x'));

    for (int round = 0; round < rounds; ++round) {
        for (Row& row : table_rows) {
            const bool referenceFirst = round % 2 == 1;
            if (referenceFirst) {
                row.floor.push_back(Time(row.reference));
            }
            row.ours.push_back(Time(row.subject));
            if (!referenceFirst) {
                row.floor.push_back(Time(row.reference));
            }
            Wait(20);
        }
    }
    std::printf("%d rows, %d rounds (ms, min / median / max)\n\n", rows, rounds);
    std::printf("| command | ours | reference | ratio (medians) |\n|---|---|---|---|\n");
    for (const Row& row : table_rows) {
        const double ref = Median(row.floor);
        std::printf("| %s | %s | %s | %s |\n", row.name, Cell(row.ours).c_str(),
                    Cell(row.floor).c_str(),
                    ref > 0.05 ? std::to_string(Median(row.ours) / ref).substr(0, 4).c_str() : "-");
    }
    std::printf("\nCSV %zu bytes, \"----\" text %zu bytes, disavow list %zu bytes (%zu)\n",
                ExportCsv(table).size(), ExportText(table).size(), listFile.size(), sink % 10);
    return 0;
}
