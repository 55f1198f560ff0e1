/*
 * Runs the link list's export, tick-import and by-host commands for the main window, and owns the
 * tick counter, the keep-list controller and the list keys. Exports and imports run on workers
 * through the exports_ and imports_ slots; each is checked with Busy before a start, reports
 * progress on the status line, and returns a closure that runs back on the UI thread. A disavow
 * export first reads the keep-list through ReadRules, then builds the file on a worker, writes it
 * only within the format's limits, and otherwise offers a retry with domain lines. Rows are
 * bounded by the record total at the command, so rows arriving later stay out. StopJobs, also run
 * on destruction, stops every worker.
 */
#include "gui/link_io_controller.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QRegularExpression>
#include <memory>

#include "formats/csv_export.h"
#include "formats/disavow_file.h"
#include "formats/export_table.h"
#include "formats/tick_import.h"
#include "gui/export_dialog.h"
#include "gui/file_job.h"
#include "gui/file_prompt.h"
#include "gui/import_report_text.h"
#include "gui/link_model.h"
#include "gui/qt_text.h"
#include "gui/question_box.h"
#include "table/host_marks.h"
#include "table/tick_commands.h"
#include "web/file_replace.h"

namespace brevink {
namespace {

// Qt file-dialog filters separated by ";;"; the first one is selected when the dialog opens.
const QString kListFiles =
    QStringLiteral("外链列表 (*.txt *.csv);;拒绝文件 (*.txt);;CSV 表格 (*.csv);;所有文件 (*)");

// What the status line says after a disavow file was written.
QString DisavowReport(const DisavowFile& file, const QString& path) {
    // %1 is the path, %2 the URL lines and %3 the domain lines. The kept, unparsed, tooLong and
    // broken clauses are each appended only when their count is above zero.
    QString text = QStringLiteral("已导出拒绝文件到 %1：%2 条外链，%3 个 domain: 行")
                       .arg(path)
                       .arg(file.urlLines)
                       .arg(file.domainLines);
    if (file.kept > 0) {
        text += QStringLiteral("，已跳过保留名单中的 %1 条").arg(file.kept);
    }
    if (file.unparsed > 0) {
        text += QStringLiteral("，%1 条地址无法解析未写入").arg(file.unparsed);
    }
    if (file.tooLong > 0) {
        text += QStringLiteral("，%1 条超过 %2 个字符未写入")
                    .arg(file.tooLong)
                    .arg(kDisavowMaxUrlChars);
    }
    if (file.broken > 0) {
        text += QStringLiteral("，%1 条为空或含换行未写入").arg(file.broken);
    }
    return text;
}

// A tick list being read (its bytes), then matched against the rows.
QString ImportProgressText(const QString& name, const FileJob::Progress& progress) {
    // Step 0 is the file being read, counted in bytes. Step 1 is set by the worker once matching
    // starts, and then done and total count rows.
    const size_t done = progress.done;
    const size_t total = progress.total;
    if (progress.step == 0) {
        return ReadProgressText(QStringLiteral("勾选列表"), name, done, total);
    }
    return QStringLiteral("正在导入勾选列表 %1：已比对 %2/%3 行").arg(name).arg(done).arg(total);
}

// Why an export wrote nothing when its rows could not all be read.
QString NotExportedText(SliceRead read) {
    // Emptied means a new query cleared the table during the export; any other incomplete read is
    // reported as a stop.
    return read == SliceRead::Emptied
               ? QStringLiteral("导出未完成：导出时列表被新的查询清空，文件没有写入")
               : QStringLiteral("导出已停止，文件没有写入");
}

// The file's size against the format's limits.
QString OverLimitsText(const DisavowFile& file) {
    // The file's line count and byte size, followed by the limits kDisavowMaxLines and
    // kDisavowMaxBytes.
    return QStringLiteral("文件将有 %1 行、%2 字节，超出 Google 的上限（%3 行、%4 字节）")
        .arg(file.lines)
        .arg(file.text.size())
        .arg(kDisavowMaxLines)
        .arg(kDisavowMaxBytes);
}

}  // namespace

// lastFolder_ starts at the folder of the settings file. The two job slots each get the status
// label and the text they use for a job already running.
LinkIoController::LinkIoController(QWidget* window, Globals& globals,
                                   const MainWindowControls& controls, LinkModel& model,
                                   Database& database)
    : window_(window),
      globals_(globals),
      controls_(controls),
      model_(model),
      counts_(controls.status, links()),
      keep_(window, controls.status, database, model),
      keys_(controls.links.list, &model, controls.status, [this] { counts_.Changed(); }),
      lastFolder_(QFileInfo(QString::fromStdString(globals.settingsPath)).absolutePath()),
      exports_(controls.status, QStringLiteral("上一次导出还没有完成，请稍候")),
      imports_(controls.status, QStringLiteral("正在导入勾选列表，请稍候")) {
    // A user's click on a checkbox recounts the ticks.
    connect(&model_, &LinkModel::checkBoxChangedByUser, &counts_, [this] { counts_.Changed(); });
    ConnectMenu();
}

// The worker lambdas capture this, so every job is stopped before the members go.
LinkIoController::~LinkIoController() {
    StopJobs();
}

void LinkIoController::StopJobs() {
    exports_.Stop();
    imports_.Stop();
    keys_.StopCopy();
    keep_.StopJobs();
}

void LinkIoController::ConnectMenu() {
    const LinkMenu& menu = controls_.links.menu;
    // Each of the five tick entries recounts after it runs.
    for (QAction* tick : {menu.checkSelected, menu.invertSelected, menu.checkAll, menu.uncheckAll,
                          menu.invertAll}) {
        connect(tick, &QAction::triggered, &counts_, [this] { counts_.Changed(); });
    }
    connect(menu.exportLinks, &QAction::triggered, this, [this] { OpenExport(); });
    connect(menu.importTicks, &QAction::triggered, this, [this] { OpenImport(); });
    connect(menu.copy, &QAction::triggered, &keys_, [this] { keys_.CopySelected(); });
    connect(menu.tickSameHost, &QAction::triggered, this, [this] { TickSameHost(); });
    connect(menu.keepHosts, &QAction::triggered, &keep_, [this] { keep_.KeepSelected(true); });
    connect(menu.unkeepHosts, &QAction::triggered, &keep_, [this] { keep_.KeepSelected(false); });
    // That command writes its own report; the count goes after it.
    connect(menu.untickSubmitted, &QAction::triggered, &counts_,
            [this] { counts_.ChangedAfterStatus(); });
    // Like untickSubmitted, this command writes its own report, so the count follows it.
    connect(menu.tickNew, &QAction::triggered, &counts_, [this] { counts_.ChangedAfterStatus(); });
    connect(menu.exportKept, &QAction::triggered, &keep_, [this] { keep_.ExportList(); });
    connect(menu.importKept, &QAction::triggered, &keep_, [this] { keep_.ImportList(); });
}

void LinkIoController::SetStatus(const QString& text) {
    controls_.status->setText(text);
}

void LinkIoController::OpenExport() {
    // While an export is running, no new dialog is opened.
    if (exports_.Busy()) {
        return;
    }
    // Slashes, backslashes and colons become underscores so the chosen site can sit in a file
    // name: "a.com/x" gives "a.com_x_外链.csv".
    QString name = toQt(ChosenSite(controls_.links.siteCombo));
    name.replace(QRegularExpression(QStringLiteral("[/\\\\:]")), QStringLiteral("_"));
    name = name.isEmpty() ? QStringLiteral("外链.csv") : name + QStringLiteral("_外链.csv");
    auto* dialog = new ExportDialog(window_, QDir(lastFolder_).filePath(name));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The lambda reads the dialog's choices in accepted, while the dialog still exists; it deletes
    // itself on close.
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        Export(dialog->Format(), dialog->Rows(), dialog->WholeHosts(), dialog->Path());
    });
    dialog->open();
}

// An existing file is replaced only when the user says so; the disavow file is checked
// against the format's limits before anything is written.
void LinkIoController::Export(ExportFormat format, ExportRows rows, bool wholeHosts,
                              const QString& path) {
    // The folder is kept even when the export is refused just below.
    lastFolder_ = QFileInfo(path).absolutePath();
    // The export stops here when RefuseDatabaseFile turns the path away or an export is still
    // running.
    if (RefuseDatabaseFile(path, controls_.status) || exports_.Busy()) {
        return;
    }
    AskBeforeReplacing(window_, this, path, [this, format, rows, wholeHosts, path] {
        if (format == ExportFormat::Disavow) {
            ExportDisavow(wholeHosts, path);
            return;
        }
        ExportRowsFile(format, rows, path);
    });
}

void LinkIoController::ShowExportProgress(const FileJob::Progress& progress) {
    SetStatus(QStringLiteral("正在导出 %1/%2 行").arg(progress.done).arg(progress.total));
}

// The rows are taken by the worker as it starts, right after the command (a million ids are
// slow to find room for on the UI thread); rows that arrive in between stay out by the count
// noted here.
void LinkIoController::ExportRowsFile(ExportFormat format, ExportRows chosen, const QString& path) {
    // The table is captured by reference and the record total at the command by value. Rows beyond
    // that total are left out when the worker takes them.
    exports_.Start(
        this,
        [this, &table = links(), chosen, format, path, file = FilePath(path),
         riskRules = globals_.riskRules, arrived = links().RecordTotal()](
            std::stop_token stop, FileJob::Progress& progress) -> FileJob::Finish {
            // Only ticked rows are taken when the dialog asked for ticked rows; otherwise all rows
            // up to the total are taken.
            const RowSnapshot rows = TakeRows(table, chosen == ExportRows::Ticked, arrived);
            progress.total = rows.Size();
            // CountRowsInto ties the slicing to the stop token and to progress.done, which the
            // progress callback shows as done/total.
            const SliceDone done = CountRowsInto(stop, progress);
            const SliceResult<std::string> bytes =
                format == ExportFormat::Csv ? ExportCsv(table, rows, done, riskRules.get())
                                            : ExportText(table, rows, done);
            // When the rows could not all be read, nothing is written, and the status line says
            // whether the table was emptied or the export stopped.
            if (!bytes.Complete()) {
                return [this, read = bytes.read] { SetStatus(NotExportedText(read)); };
            }
            // The file is written on the worker. Only the result and the report text go back to
            // the UI thread.
            const FileWriteResult written = WriteFileAtomically(file, bytes.value);
            return [this, written, path, count = rows.Size()] {
                ReportWrite(written, path,
                            QStringLiteral("已导出 %1 行到 %2").arg(count).arg(path));
            };
        },
        [this](const FileJob::Progress& progress) { ShowExportProgress(progress); });
}

void LinkIoController::ReportWrite(const FileWriteResult& written, const QString& path,
                                   const QString& report) {
    // When the write result is false, the reason from NotWrittenText replaces the success report.
    SetStatus(written ? report : QStringLiteral("导出失败，") + NotWrittenText(path, written));
}

// The file is built under the keep-list as it is now; none is written when the list cannot be
// read.
void LinkIoController::ExportDisavow(bool wholeHosts, const QString& path, bool asked) {
    // arrived is taken at the command, before the keep-list read, so rows that arrive during the
    // read are not exported.
    keep_.ReadRules([this, wholeHosts, path, asked, arrived = links().RecordTotal()](
                        const KeepRules* rules, const QString& failure) {
        // Without readable rules no disavow file is written, because a kept host could otherwise
        // end up in it.
        if (rules == nullptr) {
            SetStatus(QStringLiteral("保留名单无法读取，没有写出拒绝文件：") + failure);
            return;
        }
        StartDisavowJob(wholeHosts, path, asked, arrived);
    });
}

// With the keep-list just read, the worker takes the rows that had arrived at the command and
// their ticks, makes the file, and writes it when it keeps to the format's limits.
void LinkIoController::StartDisavowJob(bool wholeHosts, const QString& path, bool asked,
                                       size_t arrived) {
    // The rules pointer stays null here. The worker sets it from the shared copy captured below,
    // which keeps those rules alive even when a later read replaces kept_.
    DisavowFileOptions options{ChosenSite(controls_.links.siteCombo),
                               QDate::currentDate().toString(Qt::ISODate).toStdString(), wholeHosts,
                               nullptr};
    exports_.Start(
        this,
        [this, &table = links(), options, kept = keep_.KeptShared(), wholeHosts, path, asked,
         arrived, file = FilePath(path)](std::stop_token stop,
                                         FileJob::Progress& progress) mutable -> FileJob::Finish {
            const RowSnapshot rows = TakeRows(table, false, arrived);
            progress.total = rows.Size();
            options.kept = kept.get();
            // The result is held through a shared_ptr so the limits closure can carry the built
            // file to the UI thread without copying its text.
            auto made = std::make_shared<SliceResult<DisavowFile>>(
                BuildDisavowFile(table, rows, options, CountRowsInto(stop, progress)));
            if (!made->Complete()) {
                return [this, read = made->read] { SetStatus(NotExportedText(read)); };
            }
            // A file over the limits is not written. The UI thread reports it and may offer the
            // domain-line retry.
            if (made->value.OverLimits()) {
                return [this, made, wholeHosts, path, asked] {
                    AskAboutLimits(made->value, wholeHosts, path, asked);
                };
            }
            const FileWriteResult written = WriteFileAtomically(file, made->value.text);
            const QString report = DisavowReport(made->value, path);
            return [this, written, path, report] { ReportWrite(written, path, report); };
        },
        [this](const FileJob::Progress& progress) { ShowExportProgress(progress); });
}

void LinkIoController::AskAboutLimits(const DisavowFile& file, bool wholeHosts, const QString& path,
                                      bool asked) {
    const QString over = OverLimitsText(file);
    // When asked is true, this is already the domain-line retry, so only the status line reports
    // the overflow.
    if (asked) {  // domain lines asked for after the box: no second box
        SetStatus(QStringLiteral("拒绝文件未写入：写成 domain: 行后仍然超出上限（") + over +
                  QStringLiteral("）"));
        return;
    }
    SetStatus(QStringLiteral("拒绝文件未写入：") + over);
    // With whole hosts already written as domain lines there is nothing left to offer, so the box
    // has only Cancel.
    if (wholeHosts) {  // domain lines were already written where they fit
        AskQuestion(window_, this, QStringLiteral("消息框_拒绝文件超限"),
                    QStringLiteral("拒绝文件超出上限"),
                    over + QStringLiteral("\n已尽量写成 domain: 行，仍然超出上限，文件未写入。"),
                    {QStringLiteral("取消")}, [](int) {});
        return;
    }
    // Answer 0 reruns the export with domain lines and asked set to true, so a second overflow
    // shows no box. Busy is checked again because another export may have started while the box
    // was open.
    AskQuestion(
        window_, this, QStringLiteral("消息框_拒绝文件超限"), QStringLiteral("拒绝文件超出上限"),
        over + QStringLiteral("\n可以把整个域名的外链都已勾选的域名写成一行 domain:域名，"
                              "或者取消导出。"),
        {QStringLiteral("改写成 domain: 行"), QStringLiteral("取消")}, [this, path](int answer) {
            if (answer == 0 && !exports_.Busy()) {
                ExportDisavow(true, path, true);
            }
        });
}

void LinkIoController::OpenImport() {
    PromptForFile(window_, this, QStringLiteral("对话框_导入勾选列表"),
                  QStringLiteral("导入勾选列表"), QFileDialog::AcceptOpen, kListFiles, lastFolder_,
                  [this](const QString& path) { Import(path); });
}

// The list is read, the rows are found and ticked and the ticks counted on a worker (a big list
// or table must not freeze the window); the view is told here.
void LinkIoController::Import(const QString& path) {
    // The folder is kept even when the import is refused below.
    lastFolder_ = QFileInfo(path).absolutePath();
    if (RefuseDatabaseFile(path, controls_.status)) {
        return;
    }
    if (imports_.Busy()) {
        return;
    }
    SetStatus(QStringLiteral("正在导入勾选列表 ") + path);
    const QString name = QFileInfo(path).fileName();
    // The file's size is the progress total for step 0; a negative size clamps to 0.
    const auto bytes = static_cast<size_t>(std::max<qint64>(QFileInfo(path).size(), 0));
    imports_.Start(
        this,
        [this, &table = links(), file = FilePath(path), path, name, bytes](
            std::stop_token stop, FileJob::Progress& progress) -> FileJob::Finish {
            // Bytes read first, then rows matched.
            progress.total = bytes;
            // The lines are read with the stop token, and each read count updates progress.done in
            // bytes.
            FileLines lines =
                FileLines::OfFile(file, stop, [&](size_t read) { progress.done = read; });
            auto list = std::make_unique<TickList>(ReadTickList(lines));
            auto report = std::make_shared<LinesReport>(std::move(list->report));
            // Only a failure with no lines read ends the import. A failure after some lines goes
            // on with those lines, and LinesReportText tells it.
            if (report->failed && report->lines == 0) {
                return [this, path, report] {
                    // The reason is decoded from the local 8-bit encoding.
                    SetStatus(QStringLiteral("无法读取 %1：%2")
                                  .arg(path, QString::fromLocal8Bit(report->why.c_str())));
                };
            }
            // The table outlives the commands; the worker touches nothing else of theirs.
            auto found = std::make_shared<RowsFound>(
                FindNamedRows(table, *list, stop, [&](size_t rows, size_t all) {
                    // This switches the progress to step 1, where done and total count rows of the
                    // table.
                    progress.step = 1;
                    progress.total = all;
                    progress.done = rows;
                }));
            list.reset();  // the names go
            // Ticked and counted here too: a million ticks take long enough to freeze the window.
            const TickImport ticked = TickRowsFound(table, *found);
            const TickCount count = CountTicks(table);
            return [this, name, report, ticked, count] {
                // The ticks were set on the worker, so FlushToView makes them visible before the
                // report.
                model_.FlushToView();
                counts_.ChangedWith(
                    QStringLiteral("已从 %1 勾选 %2 条外链（新勾选 %3 条），%4 行有匹配")
                            .arg(name)
                            .arg(ticked.matched)
                            .arg(ticked.newly)
                            .arg(ticked.matchedLines) +
                        LinesReportText(*report),
                    count);
            };
        },
        [this, name](const FileJob::Progress& progress) {
            // Each progress update replaces the status text with the reading or matching stage.
            SetStatus(ImportProgressText(name, progress));
        });
}

void LinkIoController::TickSameHost() {
    const std::vector<size_t> selected = model_.SelectedRows();
    // With nothing selected there is no host to go by, so the status line asks for a selection.
    if (selected.empty()) {
        SetStatus(QStringLiteral("请先选中外链"));
        return;
    }
    size_t unparsed = 0;
    // unparsed counts selected rows whose URL gives no host; those rows add no host to tick by.
    const size_t rows = TickSameHosts(links(), selected, model_.ShownGeneration(), &unparsed);
    model_.FlushToView();
    QString report = QStringLiteral("已勾选同域名的外链 %1 条").arg(rows);
    // The unparsed clause is added only when such rows exist, for example ", " followed by
    // UnparsedReport(2).
    if (unparsed > 0) {
        report += QStringLiteral("，") + UnparsedReport(unparsed);
    }
    counts_.ChangedWith(report);
}

}  // namespace brevink
