#pragma once
// The main window with its link list, query run and table commands against the sandbox, for
// the disavow tests: rows put in as a query run writes them, menu entries triggered as the
// user picks them, the confirmation and the "提示" messages found among the window's boxes,
// and brevink.db read with a plain SQLite connection.
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/app_test_support.h"
#include "gui/link_model.h"
#include "gui/main_window.h"
#include "gui/qt_text.h"
#include "support/journal_folder.h"
#include "support/link_rows.h"
#include "support/sandbox_process.h"
#include "table/journal_db.h"
#include "web/codepage.h"

namespace brevink::test {

inline constexpr int kHangGuardMs = 60000;  // only a hang takes this long
inline constexpr const char* kSite = "www.example-a.com";

inline bool WaitFor(const std::function<bool()>& done) {
    return QTest::qWaitFor(done, kHangGuardMs);
}

inline std::string CompletionText() {
    return Gbk(u8"所有链站已拒绝完成，可登录百度站长平台查看效果。（一般生效时间为15~30天）");
}

class DisavowWindowTest : public ::testing::Test {
  protected:
    DisavowWindowTest() {
        globals.settingsPath = settings.path();
        window = std::make_unique<MainWindow>(globals);
        model = &window->linkModel();
        window->show();
    }
    ~DisavowWindowTest() override { window->StopRuns(); }

    void StartSandbox(const SandboxOptions& options = {}) {
        sandbox = std::make_unique<SandboxProcess>(options);
        ASSERT_TRUE(sandbox->Started()) << sandbox->Error();
        globals.endpoints = sandbox->Endpoints();
        globals.AccountSession = sandbox->SessionCookie();
        Control<QComboBox>(window.get(), "组合框_域名")->addItem(QString::fromUtf8(kSite));
    }

    LinkTable& links() { return globals.table.LinkRecords; }

    // "http://r.example/0" ... : `count` rows, those at `ticked` ticked, shown in the list.
    std::vector<std::string> FillTicked(int count, const std::vector<int>& ticked) {
        std::vector<RowSpec> rows;
        for (int i = 0; i < count; ++i) {
            rows.emplace_back("http://r.example/" + std::to_string(i));
        }
        std::vector<std::string> urls;
        for (const int row : ticked) {
            rows[static_cast<size_t>(row)].checked = true;
            urls.push_back(rows[static_cast<size_t>(row)].url);
        }
        AddRows(links(), rows);
        model->FlushToView();
        return urls;
    }
    std::vector<std::string> FillAllTicked(int count) {
        std::vector<int> all(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            all[static_cast<size_t>(i)] = i;
        }
        return FillTicked(count, all);
    }

    QMenu* Menu() { return Control<QMenu>(window.get(), "菜单_超列右键菜单"); }
    QPushButton* Start() { return Control<QPushButton>(window.get(), "按钮_开始查询"); }
    QString Status() { return Control<QLabel>(window.get(), "标签_状态")->text(); }
    void Trigger(const char* entry) {
        for (QAction* action : Menu()->actions()) {
            if (action->objectName() == QString::fromUtf8(entry)) {
                action->trigger();
                return;
            }
        }
        ADD_FAILURE() << "no menu entry " << entry;
    }

    // The open confirmation, or nullptr.
    QMessageBox* Confirmation() {
        for (QMessageBox* box : window->findChildren<QMessageBox*>()) {
            if (box->isVisible() && box->objectName() == QStringLiteral("消息框_确认提交")) {
                return box;
            }
        }
        return nullptr;
    }
    // The text of the open confirmation (UTF-8), "" when none is open.
    std::string ConfirmationText() {
        QMessageBox* box = Confirmation();
        return box ? box->text().toStdString() : "";
    }
    // Return on the open confirmation, as the user confirms it.
    void Confirm() {
        QMessageBox* box = Confirmation();
        ASSERT_NE(box, nullptr);
        QTest::keyClick(box, Qt::Key_Return);
        QCoreApplication::processEvents();
    }

    // The "提示" messages open now, their texts in GBK.
    std::vector<std::string> Notices() {
        std::vector<std::string> texts;
        for (QMessageBox* box : window->findChildren<QMessageBox*>()) {
            if (box->isVisible() && box->windowTitle() == QStringLiteral("提示")) {
                texts.push_back(fromQt(box->text()));
            }
        }
        return texts;
    }
    // Waits for the run's message and closes it; its text (GBK).
    std::string AwaitNotice() {
        if (!WaitFor([this] { return !Notices().empty(); })) {
            ADD_FAILURE() << "no message";
            return "";
        }
        const std::string text = Notices().front();
        CloseNotices();
        return text;
    }
    void CloseNotices() {
        for (QMessageBox* box : window->findChildren<QMessageBox*>()) {
            if (box->isVisible() && box->windowTitle() == QStringLiteral("提示")) {
                box->button(QMessageBox::Ok)->click();
            }
        }
        QCoreApplication::processEvents();
    }

    // A ticked run confirmed with Return; the text of its message (GBK).
    std::string RejectTicked() {
        Trigger("拒绝勾选外链");
        Confirm();
        return AwaitNotice();
    }

    // The URLs the platform received, batch after batch.
    std::vector<std::vector<std::string>> ReceivedBatches() {
        std::vector<std::vector<std::string>> batches;
        for (const SandboxRecord& record : sandbox->Requests("reject")) {
            batches.push_back(record.urls);
        }
        return batches;
    }

    std::string DbPath() const { return JournalPathBeside(globals.settingsPath); }
    // The first column of the query over brevink.db, rows joined by "|".
    std::string Journal(const std::string& sql) const { return RawDb(DbPath()).Column(sql); }

    bool Grey(int row) { return model->data(model->index(row, 1), Qt::ForegroundRole).isValid(); }
    QString Tip(int row) { return model->data(model->index(row, 2), Qt::ToolTipRole).toString(); }

    TempSettings settings;
    Globals globals;
    std::unique_ptr<MainWindow> window;
    LinkModel* model = nullptr;
    std::unique_ptr<SandboxProcess> sandbox;
};

}  // namespace brevink::test
