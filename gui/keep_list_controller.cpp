/*
 * Keeps the keep-list in the database and the kept marks on the link rows in step without blocking
 * the UI thread. Reads and changes of the list run on the database thread through PostToDatabase.
 * Each result that brings new rules goes to Take, which replaces kept_ and starts a FileJob pass
 * over a snapshot of all rows to set or clear kMarkKept. Callers' reports wait in afterMarks_
 * until a pass finishes, so the counts they show follow the new marks. Rows that arrive later are
 * marked by MarkArrived, and file imports run as a separate FileJob.
 */
#include "gui/keep_list_controller.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QWidget>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "formats/keep_list_file.h"
#include "gui/database_post.h"
#include "gui/file_job.h"
#include "gui/file_prompt.h"
#include "gui/import_report_text.h"
#include "gui/link_model.h"
#include "gui/qt_text.h"
#include "store/keep_list.h"
#include "table/host_marks.h"
#include "table/row_snapshot.h"
#include "web/file_replace.h"
#include "web/url_model.h"

namespace brevink {
namespace {

constexpr size_t kAllRows = std::numeric_limits<size_t>::max();
const QString kHostFiles = QStringLiteral("域名列表 (*.txt);;所有文件 (*)");

// What a task on the database thread hands back: the list after the change (when asked for),
// how many entries the change touched, or why it failed.
struct KeepOutcome {
    bool ok = false;
    bool same = false;  // the rules read are those held before (compared on that thread)
    KeepRules rules;
    // Filled only by ExportList, which needs the entries rather than the rules.
    std::vector<KeptHost> entries;
    size_t changed = 0;
    std::string why;  // GBK
};

using KeepChange = std::function<bool(KeepList& list, size_t* changed, std::string* why)>;

// On the database thread: the change (if any), then the list read back. With no file and no
// change, the list is empty.
KeepOutcome ChangeThenRead(JournalDb* db, const std::string& why, const KeepChange& change) {
    KeepOutcome outcome;
    if (db == nullptr) {
        // With no file, a read succeeds with an empty list but a change fails; a reason from
        // opening the file fails both.
        outcome.ok = why.empty() && !change;
        outcome.why = why;
        return outcome;
    }
    KeepList list(*db);
    // The rules are read back only when the change succeeded. A failing change leaves its own
    // reason in why.
    outcome.ok = (!change || change(list, &outcome.changed, &outcome.why)) &&
                 list.Rules(outcome.rules, &outcome.why);
    return outcome;
}

}  // namespace

KeepListController::KeepListController(QWidget* window, QLabel* status, Database& database,
                                       LinkModel& model)
    : window_(window),
      status_(status),
      database_(database),
      model_(model),
      imports_(status, QStringLiteral("正在导入保留名单，请稍候")),
      marks_(status, QString()) {
    // Only a failure is reported here; new rules go to Take inside ReadRules.
    ReadRules([this](const KeepRules*, const QString& failure) {
        if (!failure.isEmpty()) {
            status_->setText(QStringLiteral("保留名单无法读取：") + failure);
        }
    });
    // Rows of kept hosts are marked as the list shows them: new rows as they come, all rows
    // after a new query.
    connect(&model_, &QAbstractItemModel::rowsInserted, this, [this] { MarkArrived(); });
    connect(&model_, &QAbstractItemModel::modelReset, this, [this] { MarkArrived(); });
}

// Marks only the records not yet seen for the shown generation. Example: with 500 records marked,
// 200 arrive and records 500 to 700 are marked. A new generation resets the count to 0 and marks
// every record.
void KeepListController::MarkArrived() {
    const uint64_t generation = model_.ShownGeneration();
    if (generation != markedGeneration_) {
        markedGeneration_ = generation;
        markedRecords_ = 0;
    }
    const size_t records = model_.table().RecordTotal();
    if (records > markedRecords_) {
        MarkRows(markedRecords_, records);
    }
    // Set even when the count fell, so later growth counts from the new total.
    markedRecords_ = records;
}

KeepListController::~KeepListController() = default;

void KeepListController::ReadRules(RulesDone done) {
    // Rows are marked as they arrive: a list that has not changed needs no new pass over every
    // row (an export reads the list each time). The lists are compared on the database thread:
    // a long list takes a while.
    PostToDatabase<KeepOutcome>(
        database_, this, false,
        [before = kept_](JournalDb* db, const std::string& why) {
            KeepOutcome outcome = ChangeThenRead(db, why, {});
            // before is the shared rules held when the read was posted, so a change to kept_ in
            // the meantime does not affect the comparison.
            outcome.same =
                outcome.rules.hosts == before->hosts && outcome.rules.domains == before->domains;
            return outcome;
        },
        [this, done = std::move(done)](KeepOutcome outcome) {
            if (!outcome.ok) {
                done(nullptr, toQt(outcome.why));
                return;
            }
            // Unchanged rules skip the pass over every row, and the caller gets the rules at once.
            if (outcome.same) {
                done(kept_.get(), QString());
                return;
            }
            // Changed rules reach the caller only after the new marks are set.
            Take(std::move(outcome.rules), [this, done] { done(kept_.get(), QString()); });
        });
}

QString UnparsedReport(size_t rows) {
    return QStringLiteral("%1 条所选外链的地址无法解析，未按域名处理").arg(rows);
}

void KeepListController::StopJobs() {
    imports_.Stop();
    marks_.Stop();
}

void KeepListController::Take(KeepRules rules, std::function<void()> then) {
    // Readers of the old shared rules, such as a running pass, keep their own copy.
    kept_ = std::make_shared<const KeepRules>(std::move(rules));
    afterMarks_.push_back(std::move(then));
    marks_.Stop();  // a pass by older rules is of no use now; what waited for it waits for this
    marks_.Start(
        this,
        [this, &table = model_.table(), kept = kept_](
            std::stop_token stop, FileJob::Progress& progress) -> FileJob::Finish {
            // The pass works on a snapshot taken on the worker; the snapshot's generation tags the
            // marks set later.
            auto rows = std::make_shared<const RowSnapshot>(TakeRows(table));
            auto on = std::make_shared<std::vector<uint32_t>>();
            auto off = std::make_shared<std::vector<uint32_t>>();
            const SliceRead read = ReadSlices(
                table, *rows,
                [&](const LinkRow& row, size_t, std::string_view host) {
                    // Each row the rules keep gets the mark. Rows that carry it but are no longer
                    // kept lose it, and unmarked rows that are not kept are left alone, so only
                    // the differences are written.
                    if (!kept->Empty() && kept->KeepsHost(host)) {
                        on->push_back(row.id);
                    } else if ((row.marks & kMarkKept) != 0) {
                        off->push_back(row.id);
                    }
                },
                CountRowsInto(stop, progress));
            return [this, on, off, generation = rows->generation,
                    complete = read == SliceRead::Complete] {
                // A stopped pass writes no marks and leaves keptRows_ as it was.
                if (complete) {
                    model_.table().SetMarkOfIds(*on, kMarkKept, true, generation);
                    model_.table().SetMarkOfIds(*off, kMarkKept, false, generation);
                    keptRows_ = on->size();
                    model_.FlushToView();
                }
                // Waiting callbacks run after every finish, complete or not, and each runs only
                // once. The list is swapped out first, so a callback that calls Take queues for
                // the next pass instead of joining this loop.
                for (const std::function<void()>& waiting : std::exchange(afterMarks_, {})) {
                    if (waiting) {
                        waiting();
                    }
                }
            };
        });
}

size_t KeepListController::MarkRows(size_t first, size_t end) {
    // Marks a range of rows by the current rules, tagged with the shown generation.
    return MarkKeptRows(model_.table(), *kept_, model_.ShownGeneration(), first, end);
}

void KeepListController::AddEntries(KeepRules entries, AddDone done) {
    // Posted with true, where the reads and removals pass false.
    PostToDatabase<KeepOutcome>(
        database_, this, true,
        [entries = std::make_shared<const KeepRules>(std::move(entries))](JournalDb* db,
                                                                          const std::string& why) {
            return ChangeThenRead(db, why, [&](KeepList& list, size_t* added, std::string* fail) {
                return list.AddAll(*entries, added, fail);
            });
        },
        [this, done = std::move(done)](KeepOutcome outcome) {
            if (!outcome.ok) {
                done(0, toQt(outcome.why));
                return;
            }
            // changed is the count the change reported; it is shown only after the marks update.
            Take(std::move(outcome.rules),
                 [done, changed = outcome.changed] { done(changed, QString()); });
        });
}

void KeepListController::KeepSelected(bool keep) {
    size_t unparsed = 0;
    const std::unordered_set<std::string> hosts =
        HostsOfRows(model_.table(), model_.SelectedRows(), &unparsed);
    if (hosts.empty()) {
        status_->setText(unparsed > 0 ? UnparsedReport(unparsed) : QStringLiteral("请先选中外链"));
        return;
    }
    // Adding puts the hosts in as host entries; removing takes exactly those hosts off.
    if (keep) {
        KeepRules entries;
        entries.hosts = hosts;
        AddEntries(entries, ChangeReport(true, unparsed));
        return;
    }
    // Copied to a vector, so the task owns its own list on the database thread.
    const std::vector<std::string> off(hosts.begin(), hosts.end());
    Remove([off](KeepList& list, size_t* removed,
                 std::string* why) { return list.RemoveHosts(off, removed, why); },
           ChangeReport(false, unparsed));
}

void KeepListController::KeepDomains(const std::vector<std::string>& domains, bool keep) {
    if (domains.empty()) {
        status_->setText(QStringLiteral("请先选中域名"));
        return;
    }
    if (keep) {
        KeepRules entries;
        // Domains go in as domain entries; removal goes through RemoveUnder with the same names.
        entries.domains.insert(domains.begin(), domains.end());
        AddEntries(entries, ChangeReport(true, 0));
        return;
    }
    Remove([domains](KeepList& list, size_t* removed,
                     std::string* why) { return list.RemoveUnder(domains, removed, why); },
           ChangeReport(false, 0));
}

KeepListController::AddDone KeepListController::ChangeReport(bool keep, size_t unparsed) {
    // keptRows_ is read when the report runs, after Take's pass has set it.
    return [this, keep, unparsed](size_t changed, const QString& failure) {
        if (!failure.isEmpty()) {
            status_->setText(QStringLiteral("保留名单未能写入：") + failure);
            return;
        }
        QString text =
            keep ? QStringLiteral("已将 %1 个域名加入保留名单，共 %2 条外链在保留名单中")
                       .arg(changed)
                       .arg(keptRows_)
                 : QStringLiteral("已将 %1 个域名移出保留名单，还有 %2 条外链在保留名单中")
                       .arg(changed)
                       .arg(keptRows_);
        if (unparsed > 0) {
            text += QStringLiteral("；") + UnparsedReport(unparsed);
        }
        status_->setText(text);
    };
}

void KeepListController::Remove(std::function<bool(KeepList&, size_t*, std::string*)> change,
                                AddDone report) {
    PostToDatabase<KeepOutcome>(
        database_, this, false,
        [change = std::move(change)](JournalDb* db, const std::string& why) {
            // Removing with no database file fails with no reason, which the callback below
            // reports as 0 removed rather than as an error.
            return ChangeThenRead(db, why, change);
        },
        [this, report = std::move(report)](KeepOutcome outcome) {
            if (!outcome.ok) {
                // With no file there was nothing to take off.
                report(0, outcome.why.empty() ? QString() : toQt(outcome.why));
                return;
            }
            Take(std::move(outcome.rules),
                 [report, removed = outcome.changed] { report(removed, QString()); });
        });
}

void KeepListController::ExportList() {
    PromptForFile(
        window_, this, QStringLiteral("对话框_导出保留名单"), QStringLiteral("导出保留名单"),
        QFileDialog::AcceptSave, kHostFiles, QDir::home().filePath(QStringLiteral("保留名单.txt")),
        [this](const QString& path) {
            // When RefuseDatabaseFile refuses the path, the export ends before any read.
            if (RefuseDatabaseFile(path, status_)) {
                return;
            }
            PostToDatabase<KeepOutcome>(
                database_, this, false,
                [](JournalDb* db, const std::string& why) {
                    KeepOutcome outcome;
                    outcome.ok = db == nullptr ? why.empty()
                                               : KeepList(*db).List(outcome.entries, &outcome.why);
                    // With no database, the opening reason replaces any other reason; no file and
                    // no reason exports an empty list.
                    outcome.why = db == nullptr ? why : outcome.why;
                    return outcome;
                },
                [this, path](KeepOutcome outcome) {
                    if (!outcome.ok) {
                        status_->setText(QStringLiteral("保留名单无法读取，没有导出：") +
                                         toQt(outcome.why));
                        return;
                    }
                    const FileWriteResult written =
                        WriteFileAtomically(FilePath(path), HostListFile(outcome.entries));
                    if (!written) {
                        status_->setText(QStringLiteral("导出失败，") +
                                         NotWrittenText(path, written));
                        return;
                    }
                    status_->setText(QStringLiteral("已导出保留名单 %1 个域名到 %2")
                                         .arg(outcome.entries.size())
                                         .arg(path));
                });
        });
}

void KeepListController::ImportList() {
    PromptForFile(window_, this, QStringLiteral("对话框_导入保留名单"),
                  QStringLiteral("导入保留名单"), QFileDialog::AcceptOpen, kHostFiles,
                  QDir::homePath(), [this](const QString& path) { Import(path); });
}

void KeepListController::Import(const QString& path) {
    if (RefuseDatabaseFile(path, status_)) {
        return;
    }
    // The file is read on a worker, so that a big list does not freeze the window.
    if (imports_.Busy()) {
        return;
    }
    status_->setText(QStringLiteral("正在导入保留名单 ") + path);
    const QString name = QFileInfo(path).fileName();
    // The file size, clamped to 0 when QFileInfo gives a negative value, sets the progress total
    // for the bytes read.
    const auto bytes = static_cast<size_t>(std::max<qint64>(QFileInfo(path).size(), 0));
    imports_.Start(
        this,
        [this, file = FilePath(path), path, name, bytes](
            std::stop_token stop, FileJob::Progress& progress) -> FileJob::Finish {
            progress.total = bytes;
            FileLines lines =
                FileLines::OfFile(file, stop, [&](size_t read) { progress.done = read; });
            auto read = std::make_shared<KeepListImport>(ReadKeepList(lines));
            return [this, path, name, read] {
                // Copied so the report stays available to the AddEntries callback.
                const LinesReport report = read->report;
                if (report.failed && report.lines == 0) {
                    status_->setText(QStringLiteral("无法读取 %1：%2")
                                         .arg(path, QString::fromLocal8Bit(report.why.c_str())));
                    return;
                }
                // An empty list skips the database and reports 0.
                if (read->rules.Empty()) {
                    status_->setText(QStringLiteral("已从 %1 导入保留名单 0 个域名").arg(name) +
                                     LinesReportText(report));
                    return;
                }
                AddEntries(std::move(read->rules), [this, name, report](size_t added,
                                                                        const QString& failure) {
                    if (!failure.isEmpty()) {
                        status_->setText(QStringLiteral("保留名单未能写入：") + failure);
                        return;
                    }
                    status_->setText(
                        QStringLiteral("已从 %1 导入保留名单 %2 个域名").arg(name).arg(added) +
                        LinesReportText(report));
                });
            };
        },
        [this, name](const FileJob::Progress& progress) {
            // Progress shows the share of the file's bytes read so far.
            status_->setText(
                ReadProgressText(QStringLiteral("保留名单"), name, progress.done, progress.total));
        });
}

}  // namespace brevink
