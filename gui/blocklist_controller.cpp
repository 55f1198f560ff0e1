/*
 * Imports a blocklist in two hops: the file is read on a FileJob worker, and the names are then
 * written through PostToDatabase, whose second closure receives the outcome and sets the status
 * line. A successful write or removal refreshes the manager dialog, if it is open, and calls
 * ReloadMatcher(true). ReloadMatcher reads every stored name into a new DomainList and stores it
 * in the shared atomic `lists_`. Closures returned by Matcher hold that same atomic, so each call
 * sees the newest list. The manager dialog is built on first open, tracked by a QPointer, and
 * deletes itself when closed.
 */
#include "gui/blocklist_controller.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <memory>
#include <string>
#include <vector>

#include "formats/blocklist_file.h"
#include "gui/database_post.h"
#include "gui/disavow_history_window.h"
#include "gui/file_job.h"
#include "gui/file_prompt.h"
#include "gui/import_report_text.h"
#include "gui/link_menu.h"
#include "gui/qt_text.h"
#include "store/blocklist.h"
#include "table/domain_list.h"

namespace brevink {
namespace {

// Filter for the open dialog: text lists first, any file second.
const QString kListFiles = QStringLiteral("屏蔽名单 (*.txt);;所有文件 (*)");

// Result of a write or a removal; `why` carries the database's message, or the reason no database
// was given.
struct StoreOutcome {
    bool ok = false;
    std::string why;
};

struct SourcesOutcome {
    bool ok = false;
    std::vector<BlocklistSource> sources;
    std::string why;
};

// A null database with an empty reason means there is no database file yet, which counts as
// success with no lists; a null one with a reason is a failure.
SourcesOutcome ReadSources(JournalDb* db, const std::string& why) {
    SourcesOutcome outcome;
    if (db == nullptr) {
        outcome.why = why;
        outcome.ok = why.empty();  // no file yet: no lists
        return outcome;
    }
    outcome.ok = Blocklist(*db).Sources(outcome.sources, &outcome.why);
    return outcome;
}

}  // namespace

BlocklistController::BlocklistController(QWidget* window, const LinkMenu& menu, QLabel* status,
                                         Database& database)
    : window_(window), status_(status), database_(database) {
    // Loads the lists at start so Matcher answers before any import; `changed` stays false, so the
    // listener is not called.
    ReloadMatcher();
    connect(menu.importBlocklist, &QAction::triggered, this, [this] {
        PromptForFile(window_, this, QStringLiteral("对话框_导入屏蔽名单"),
                      QStringLiteral("导入屏蔽名单"), QFileDialog::AcceptOpen, kListFiles,
                      QDir::homePath(), [this](const QString& path) { Import(path); });
    });
    connect(menu.manageBlocklist, &QAction::triggered, this, [this] { OpenManager(); });
}

// The dialog's parent is the window, not this object, so it is deleted here; if it was already
// closed, the QPointer is null and the delete does nothing.
BlocklistController::~BlocklistController() {
    delete manager_.data();
}

void BlocklistController::Import(const QString& path) {
    if (RefuseDatabaseFile(path, status_)) {
        return;
    }
    status_->setText(QStringLiteral("正在导入屏蔽名单 ") + path);
    // The stop token reaches FileLines, so a stopped job stops reading the file; the read result
    // is shared with the closure that finishes on completion.
    FileJob::Start(
        this, [this, file = FilePath(path), path](std::stop_token stop, FileJob::Progress&) {
            FileLines lines = FileLines::OfFile(file, stop);
            auto read = std::make_shared<BlocklistImport>(ReadBlocklist(lines));
            return FileJob::Finish([this, path, read] {
                const LinesReport& report = read->report;
                const QString name = QFileInfo(path).fileName();
                if (report.failed) {
                    // A list read in part would replace the whole one: nothing is changed.
                    status_->setText(QStringLiteral("无法读取 %1，屏蔽名单没有改变：%2")
                                         .arg(path, QString::fromLocal8Bit(report.why.c_str())));
                    return;
                }
                // A list that was read but holds no domain leaves the stored list as it was,
                // instead of replacing that file's rows with nothing.
                if (read->names.empty()) {
                    status_->setText(QStringLiteral("%1 中没有域名，屏蔽名单没有改变").arg(name) +
                                     LinesReportText(report));
                    return;
                }
                Store(name, std::move(read->names), LinesReportText(report));
            });
        });
}

void BlocklistController::Store(const QString& name, std::vector<std::string> names,
                                const QString& report) {
    // Counted before `names` is moved into the database closure.
    const size_t count = names.size();
    PostToDatabase<StoreOutcome>(
        database_, this, true,
        [source = name.toStdString(), names = std::move(names)](JournalDb* db,
                                                                const std::string& why) {
            StoreOutcome outcome;
            outcome.why = why;
            if (db != nullptr) {
                outcome.ok = Blocklist(*db).Replace(source, names, &outcome.why);
            }
            return outcome;
        },
        [this, name, count, report](StoreOutcome outcome) {
            if (!outcome.ok) {
                status_->setText(QStringLiteral("屏蔽名单未能写入：") + toQt(outcome.why));
                return;
            }
            status_->setText(QStringLiteral("已从 %1 导入屏蔽名单 %2 个域名").arg(name).arg(count) +
                             report);
            RefreshManager();
            // Passing true makes the listener run once the matcher has the new lists.
            ReloadMatcher(true);
        });
}

void BlocklistController::OpenManager() {
    // Only one manager exists at a time: a second open brings it to the front and reads the lists
    // again.
    if (manager_) {
        manager_->raise();
        manager_->activateWindow();
        RefreshManager();
        return;
    }
    auto* dialog = new QDialog(window_);
    manager_ = dialog;
    dialog->setObjectName(QStringLiteral("窗口_屏蔽名单"));
    dialog->setWindowTitle(QStringLiteral("屏蔽名单"));
    // Closing destroys the dialog and nulls `manager_`, so the next OpenManager builds a new one.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    sources_ = new QTreeWidget(dialog);
    sources_->setObjectName(QStringLiteral("列表_屏蔽名单"));
    sources_->setHeaderLabels(
        {QStringLiteral("名单文件"), QStringLiteral("域名数"), QStringLiteral("导入时间")});
    sources_->setRootIsDecorated(false);
    sources_->header()->setStretchLastSection(true);
    auto* buttons = new QDialogButtonBox(dialog);
    QPushButton* remove =
        buttons->addButton(QStringLiteral("删除所选名单"), QDialogButtonBox::ActionRole);
    remove->setObjectName(QStringLiteral("按钮_删除名单"));
    QPushButton* close = buttons->addButton(QDialogButtonBox::Close);
    connect(remove, &QPushButton::clicked, this, [this] { RemoveChosen(); });
    connect(close, &QPushButton::clicked, dialog, &QDialog::close);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(sources_);
    layout->addWidget(buttons);
    dialog->resize(520, 320);
    dialog->show();
    RefreshManager();
}

void BlocklistController::RefreshManager() {
    if (!manager_) {
        return;
    }
    // The dialog may close while the read runs, so the result closure checks `manager_` again
    // before touching `sources_`.
    PostToDatabase<SourcesOutcome>(
        database_, manager_.data(), false, ReadSources, [this](SourcesOutcome outcome) {
            if (!manager_) {
                return;
            }
            sources_->clear();
            if (!outcome.ok) {
                status_->setText(QStringLiteral("屏蔽名单无法读取：") + toQt(outcome.why));
                return;
            }
            for (const BlocklistSource& source : outcome.sources) {
                auto* item = new QTreeWidgetItem(sources_);
                item->setText(0, QString::fromStdString(source.name));
                item->setText(1, QString::number(source.count));
                item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
                item->setText(2, JournalTimeText(source.addedAt));
            }
        });
}

void BlocklistController::RemoveChosen() {
    // `sources_` is null until the manager has been opened once.
    QTreeWidgetItem* chosen = sources_ != nullptr ? sources_->currentItem() : nullptr;
    if (chosen == nullptr) {
        status_->setText(QStringLiteral("请先选中一个屏蔽名单"));
        return;
    }
    const QString name = chosen->text(0);
    PostToDatabase<StoreOutcome>(
        database_, this, false,
        [source = name.toStdString()](JournalDb* db, const std::string& why) {
            StoreOutcome outcome;
            outcome.why = why;
            size_t removed = 0;
            if (db != nullptr) {
                outcome.ok = Blocklist(*db).Remove(source, &removed, &outcome.why);
            }
            return outcome;
        },
        [this, name](StoreOutcome outcome) {
            if (!outcome.ok) {
                status_->setText(QStringLiteral("屏蔽名单未能删除：") + toQt(outcome.why));
                return;
            }
            status_->setText(QStringLiteral("已删除屏蔽名单 %1").arg(name));
            RefreshManager();
            ReloadMatcher(true);
        });
}

std::function<bool(std::string_view host)> BlocklistController::Matcher() const {
    // The closure copies the pointer to the atomic, not the list, so each call loads whatever
    // ReloadMatcher stored last; a null list (no file or no table) answers false for every host.
    return [lists = lists_](std::string_view host) {
        const std::shared_ptr<const DomainList> list = lists->load();
        return list != nullptr && list->ListsHostOrParent(host);
    };
}

void BlocklistController::ReloadMatcher(bool changed) {
    PostToDatabase<std::shared_ptr<const DomainList>>(
        database_, this, false,
        [](JournalDb* db, const std::string&) -> std::shared_ptr<const DomainList> {
            auto list = std::make_shared<DomainList>();
            // A failed read yields a null list rather than an empty one; the matcher treats both
            // the same way.
            if (db == nullptr || !Blocklist(*db).Names(*list)) {
                return nullptr;  // no file or no table: no list (a list that cannot be read
                                 // was said by the command that failed)
            }
            return list;
        },
        [this, changed](std::shared_ptr<const DomainList> list) {
            // An atomic store, so a run that is calling the matcher on another thread sees either
            // the old list or the new one, never a partial one.
            lists_->store(std::move(list));
            if (changed && changed_) {
                changed_();
            }
        });
}

}  // namespace brevink
