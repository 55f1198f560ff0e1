/*
 * Runs the keep-list commands directly on the UI thread, against a database handle the class opens
 * itself and keeps. kept_ holds the hosts read from the database, and keptRows_ holds how many
 * rows they matched. Change writes hosts in one transaction, after which Reload rereads the list
 * and marks every row again. Model signals mark rows as they are added or after a reset. Import
 * reads its file on a FileJob worker and changes the list from the closure that the worker
 * returns.
 */
#include "gui/keep_list_commands.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QWidget>
#include <limits>
#include <memory>

#include "gui/file_job.h"
#include "gui/file_prompt.h"
#include "gui/import_report_text.h"
#include "gui/link_model.h"
#include "gui/qt_text.h"
#include "table/atomic_file.h"
#include "table/host_marks.h"
#include "table/keep_list.h"
#include "table/keep_list_file.h"

namespace brevink {
namespace {

// An end beyond any row, so MarkRows from 0 to kAllRows covers the whole table.
constexpr size_t kAllRows = std::numeric_limits<size_t>::max();
const QString kHostFiles = QStringLiteral("域名列表 (*.txt);;所有文件 (*)");

}  // namespace

KeepListCommands::KeepListCommands(QWidget* window, QLabel* status, Globals& globals,
                                   LinkModel& model)
    : window_(window), status_(status), globals_(globals), model_(model) {
    QString why;
    // The list is read only if the database file already exists; otherwise kept_ stays empty until
    // the first change creates the file.
    if (Db(&why, false) != nullptr) {
        Reload();
    }
    // Rows of kept hosts are marked as the list shows them: new rows as they come, all rows
    // after a new query.
    connect(&model_, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) {
                // rowsInserted gives an inclusive last row while MarkRows takes an exclusive end,
                // hence the +1.
                MarkRows(static_cast<size_t>(first), static_cast<size_t>(last) + 1);
            });
    connect(&model_, &QAbstractItemModel::modelReset, this, [this] { MarkRows(0, kAllRows); });
}

KeepListCommands::~KeepListCommands() = default;

// brevink.db, opened at the first use. Without `create`, a file that is not there yet is not
// made (null, no reason).
JournalDb* KeepListCommands::Db(QString* why, bool create) {
    // A handle, once opened, is kept; a failed open is tried again on the next call.
    if (db_) {
        return db_.get();
    }
    std::string reason;
    db_ = OpenJournalBeside(globals_.settingsPath, create, &reason);
    if (!db_) {
        *why = toQt(reason);
    }
    return db_.get();
}

QString UnparsedReport(size_t rows) {
    return QStringLiteral("%1 条所选外链的地址无法解析，未按域名处理").arg(rows);
}

void KeepListCommands::Reload() {
    // Only hosts are loaded; the domain set stays empty.
    kept_ = KeepRules{KeepList(*db_).Hosts(), {}};
    keptRows_ = MarkRows(0, kAllRows);
}

size_t KeepListCommands::MarkRows(size_t first, size_t end) {
    return MarkKeptRows(model_.table(), kept_, model_.ShownGeneration(), first, end);
}

bool KeepListCommands::Change(const std::unordered_set<std::string>& hosts, bool keep,
                              size_t* changed) {
    QString why;
    JournalDb* db = Db(&why, true);
    // A change creates the database file when it is missing.
    if (db == nullptr) {
        status_->setText(QStringLiteral("保留名单无法打开：") + why);
        return false;
    }
    KeepList list(*db);
    std::string failure;
    *changed = 0;
    {
        Transaction transaction(*db);  // one commit for all the hosts
        for (const std::string& host : hosts) {
            // Every host is tried even after one fails; failure keeps the last reason given.
            const bool done = keep ? list.Add(host, &failure) : list.Remove(host, &failure);
            *changed += done ? 1 : 0;
        }
        transaction.Commit();
    }
    // This runs even after a partial failure, so the marks match what was actually written.
    Reload();
    model_.FlushToView();
    // A host that did not change and gave no reason is not a failure. The result is false only
    // when some hosts were not changed and a reason was left.
    if (*changed < hosts.size() && !failure.empty()) {
        status_->setText(QStringLiteral("保留名单未能全部写入：") + toQt(failure));
        return false;
    }
    return true;
}

void KeepListCommands::KeepSelected(bool keep) {
    size_t unparsed = 0;
    const std::unordered_set<std::string> hosts =
        HostsOfRows(model_.table(), model_.SelectedRows(), &unparsed);
    // No hosts means either every selected URL failed to parse or nothing was selected.
    if (hosts.empty()) {
        status_->setText(unparsed > 0 ? UnparsedReport(unparsed) : QStringLiteral("请先选中外链"));
        return;
    }
    size_t changed = 0;
    if (!Change(hosts, keep, &changed)) {
        return;
    }
    // keptRows_ is the count after the Reload inside Change.
    QString report = keep ? QStringLiteral("已将 %1 个域名加入保留名单，共 %2 条外链在保留名单中")
                                .arg(changed)
                                .arg(keptRows_)
                          : QStringLiteral("已将 %1 个域名移出保留名单，还有 %2 条外链在保留名单中")
                                .arg(changed)
                                .arg(keptRows_);
    if (unparsed > 0) {
        report += QStringLiteral("；") + UnparsedReport(unparsed);
    }
    status_->setText(report);
}

void KeepListCommands::ExportList() {
    PromptForFile(
        window_, this, QStringLiteral("对话框_导出保留名单"), QStringLiteral("导出保留名单"),
        QFileDialog::AcceptSave, kHostFiles, QDir::home().filePath(QStringLiteral("保留名单.txt")),
        [this](const QString& path) {
            QString why;
            // The file is not created for an export; with no file, the exported list is empty.
            JournalDb* db = Db(&why, false);
            const std::vector<KeptHost> hosts =
                db != nullptr ? KeepList(*db).List() : std::vector<KeptHost>{};
            const FileWriteResult written =
                WriteFileAtomically(FilePath(path), HostListFile(hosts));
            if (!written) {
                status_->setText(QStringLiteral("导出失败，") + NotWrittenText(path, written));
                return;
            }
            status_->setText(
                QStringLiteral("已导出保留名单 %1 个域名到 %2").arg(hosts.size()).arg(path));
        });
}

void KeepListCommands::ImportList() {
    PromptForFile(window_, this, QStringLiteral("对话框_导入保留名单"),
                  QStringLiteral("导入保留名单"), QFileDialog::AcceptOpen, kHostFiles,
                  QDir::homePath(), [this](const QString& path) { Import(path); });
}

void KeepListCommands::Import(const QString& path) {
    // The file is read on a worker, so that a big list does not freeze the window.
    status_->setText(QStringLiteral("正在导入保留名单 ") + path);
    FileJob::Start(
        this, [this, file = FilePath(path), path](std::stop_token stop) -> FileJob::Finish {
            FileLines lines = FileLines::OfFile(file, stop);
            // Shared so the returned closure can be copied while it holds the result.
            auto read = std::make_shared<KeepListImport>(ReadKeepList(lines));
            return [this, path, read] {
                const LinesReport& report = read->report;
                // A read that failed before any line is an error. A read that stopped later still
                // imports what it got, and the tail of the report says it stopped.
                if (report.failed && report.lines == 0) {
                    status_->setText(QStringLiteral("无法读取 %1：%2")
                                         .arg(path, QString::fromLocal8Bit(report.why.c_str())));
                    return;
                }
                // Domains go in as hosts until the list stores both kinds.
                std::unordered_set<std::string> entries = std::move(read->rules.hosts);
                entries.insert(read->rules.domains.begin(), read->rules.domains.end());
                size_t changed = 0;
                // Change is skipped for an empty file, which then reports 0 domains.
                if (!entries.empty() && !Change(entries, true, &changed)) {
                    return;
                }
                status_->setText(QStringLiteral("已从 %1 导入保留名单 %2 个域名")
                                     .arg(QFileInfo(path).fileName())
                                     .arg(changed) +
                                 LinesReportText(report));
            };
        });
}

}  // namespace brevink
