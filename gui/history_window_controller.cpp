/*
 * Connects the history window to the database. Reads run on the database thread through
 * PostToDatabase, and their results go to the window. Open creates the window when needed, wires
 * its queryChosen signal to LoadLost and its export requests to Export, and then Refresh reads the
 * query list. When the window chooses a query, LoadLost starts, and ShowLost takes its answer. The
 * window deletes itself on close and window_ is a QPointer, so callbacks that run after a dialog
 * check it before use.
 */
#include "gui/history_window_controller.h"

#include <QDir>
#include <QLabel>

#include "formats/csv_export.h"
#include "gui/database_post.h"
#include "gui/disavow_history_window.h"
#include "gui/file_prompt.h"
#include "gui/history_window.h"
#include "gui/login_controller.h"
#include "gui/qt_text.h"
#include "store/disavow_journal.h"
#include "store/link_history.h"
#include "web/codepage.h"
#include "web/file_replace.h"

namespace brevink {
namespace {

// The result of reading the queries; why carries the database's reason when read is false.
struct QueryList {
    bool read = false;
    std::string why;  // GBK, when not read
    std::vector<HistoryQuery> queries;
};

// Lost links together with the query they were read for, so that ShowLost can drop a stale answer.
struct LostList {
    qint64 queryId = 0;
    std::vector<LostRow> rows;
};

// On the database thread: the lost links of a query, each with the time a disavow to the site
// that the platform took carried it.
LostList ReadLost(JournalDb& db, const std::string& site, qint64 queryId) {
    LostList list;
    list.queryId = queryId;
    std::vector<LostLink> lost = LinkHistory(db).LostLinks(queryId);
    // The URLs go to the journal in a single call rather than one lookup per link.
    std::vector<std::string> urls;
    urls.reserve(lost.size());
    for (const LostLink& link : lost) {
        urls.push_back(link.url);
    }
    const auto submitted = DisavowJournal(db).SubmittedUrls(site, urls);
    // The lookup uses link.url before the braced list moves it out. A link the journal has no time
    // for gets an empty string.
    for (LostLink& link : lost) {
        const auto sent = submitted.find(link.url);
        list.rows.push_back({std::move(link.url), std::move(link.anchor),
                             sent == submitted.end() ? std::string() : sent->second});
    }
    return list;
}

}  // namespace

HistoryWindowController::HistoryWindowController(QWidget* window, Globals& globals,
                                                 const MainWindowControls& controls,
                                                 Database& database, QObject* parent)
    : QObject(parent),
      owner_(window),
      globals_(globals),
      controls_(controls),
      database_(database) {}

HistoryWindow* HistoryWindowController::Window() const {
    return window_.data();
}

// After this call, Open keeps this account and site instead of taking the login account and the
// site box.
void HistoryWindowController::SetSite(const std::string& account, const std::string& site) {
    account_ = account;
    site_ = site;
    siteSet_ = true;
}

void HistoryWindowController::Open() {
    if (!window_) {
        // The window is deleted on close; window_ then reads null, and Refresh does nothing until
        // Open makes a new window.
        window_ = new HistoryWindow(owner_);
        window_->setAttribute(Qt::WA_DeleteOnClose);
        connect(window_, &HistoryWindow::queryChosen, this, [this](qint64 id) { LoadLost(id); });
        connect(window_, &HistoryWindow::exportRequested, this, [this](bool csv) { Export(csv); });
    }
    // Without SetSite, each Open takes the current account and site box again.
    if (!siteSet_) {
        account_ = globals_.AccountName;
        site_ = ChosenSite(controls_.links.siteCombo);
    }
    window_->show();
    window_->raise();
    window_->activateWindow();
    Refresh();
}

void HistoryWindowController::Refresh() {
    if (!window_) {
        return;
    }
    PostToDatabase<QueryList>(
        database_, window_, false,
        [account = account_, site = site_](JournalDb* db, const std::string& why) {
            QueryList list;
            list.why = why;
            // No database and no reason counts as a read with no queries, so the window shows its
            // empty-history line rather than a failure.
            list.read = db != nullptr || why.empty();
            if (db != nullptr) {
                list.queries = LinkHistory(*db).Queries(account, site);
            }
            return list;
        },
        [this, site = site_](QueryList list) {
            if (!list.read) {
                window_->ShowFailure(QStringLiteral("外链历史无法读取：") + toQt(list.why));
                return;
            }
            window_->ShowQueries(toQt(site), list.queries);
        });
}

void HistoryWindowController::LoadLost(qint64 queryId) {
    PostToDatabase<LostList>(
        database_, window_, false,
        [site = site_, queryId](JournalDb* db, const std::string&) {
            // No database gives an empty list for the same id, and ShowLost still takes it.
            return db != nullptr ? ReadLost(*db, site, queryId) : LostList{queryId, {}};
        },
        [this](LostList list) { window_->ShowLost(list.queryId, list.rows); });
}

// The lost links of the chosen query as CSV (URL, anchor, when submitted) or one URL a line.
void HistoryWindowController::Export(bool csv) {
    const QString suggested = QDir::home().filePath(csv ? QStringLiteral("消失外链.csv")
                                                        : QStringLiteral("消失外链.txt"));
    PromptForFile(
        window_, this, QStringLiteral("对话框_导出消失外链"), QStringLiteral("导出消失外链"),
        QFileDialog::AcceptSave,
        csv ? QStringLiteral("CSV (*.csv);;所有文件 (*)")
            : QStringLiteral("文本 (*.txt);;所有文件 (*)"),
        suggested, [this, csv](const QString& path) {
            // The window can close while the dialog is open, so window_ is checked in each
            // callback.
            if (!window_ || RefuseDatabaseFile(path, controls_.status)) {
                return;
            }
            AskBeforeReplacing(window_, this, path, [this, csv, path] {
                if (!window_) {
                    return;
                }
                std::vector<std::string> urls;
                std::vector<std::vector<std::string>> rows;
                // Lost() is read at write time, so the file holds the rows the window shows at
                // that moment.
                for (const LostRow& row : window_->Lost()) {
                    urls.push_back(row.url);
                    const std::string when =
                        row.submittedAt.empty()
                            ? std::string()
                            : Gb18030(u8"已提交 ") + fromQt(JournalTimeText(row.submittedAt));
                    rows.push_back({row.url, row.anchor, when});
                }
                const std::string bytes =
                    csv ? TextRowsCsv({"URL", Gb18030(u8"锚文本"), Gb18030(u8"已提交")}, rows)
                        : UrlListFile(urls);
                // The status line reports either the row count or the reason given by
                // NotWrittenText.
                const FileWriteResult written = WriteFileAtomically(FilePath(path), bytes);
                controls_.status->setText(
                    written ? QStringLiteral("已导出消失外链 %1 条到 %2").arg(urls.size()).arg(path)
                            : QStringLiteral("导出失败，") + NotWrittenText(path, written));
            });
        });
}

}  // namespace brevink
