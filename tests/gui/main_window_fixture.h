#pragma once
// The main window with its controllers, as the program makes it, for the tests of the link
// list's commands: rows put in as a query run writes them, the list, its menu entries and the
// status line found by their form names and used as the user uses them, the "提示" messages
// found among the window's boxes, and the sandbox as the platform when a test needs one.
#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QItemSelectionModel>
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
#include "gui/link_list_view.h"
#include "gui/link_model.h"
#include "gui/main_window.h"
#include "gui/qt_text.h"
#include "support/link_rows.h"
#include "support/sandbox_process.h"
#include "web/codepage.h"

namespace brevink::test {

inline constexpr int kHangGuardMs = 60000;  // only a hang takes this long
inline constexpr const char* kSite = "www.example-a.com";

inline bool WaitFor(const std::function<bool()>& done) {
    return QTest::qWaitFor(done, kHangGuardMs);
}

// The message at the end of a disavow run that every batch reached.
inline std::string CompletionText() {
    return Gb18030(u8"所有链站已拒绝完成，可登录百度站长平台查看效果。（一般生效时间为15~30天）");
}

class MainWindowTest : public ::testing::Test {
  protected:
    MainWindowTest() {
        globals.settingsPath = settings.path();
        globals.exportPath = settings.dir() + "/123.txt";
        window = std::make_unique<MainWindow>(globals);
        model = &window->linkModel();
        window->show();
    }
    ~MainWindowTest() override { window->StopRuns(); }

    // The sandbox as the platform, logged in, its site in the site box.
    void StartSandbox(const SandboxOptions& options = {}) {
        sandbox = std::make_unique<SandboxProcess>(options);
        ASSERT_TRUE(sandbox->Started()) << sandbox->Error();
        globals.endpoints = sandbox->Endpoints();
        globals.AccountSession = sandbox->SessionCookie();
        globals.AccountName = "demo";
        Control<QComboBox>(window.get(), "组合框_域名")->addItem(QString::fromUtf8(kSite));
    }

    LinkTable& links() { return globals.table.LinkRecords; }
    std::string Path(const char* name) const { return settings.dir() + "/" + name; }

    // Records written as a query run writes them, shown in the list, and (unless `runDone` is
    // false) the run over.
    void Fill(const std::vector<RowSpec>& rows, bool runDone = true) {
        AddRows(links(), rows);
        model->FlushToView();
        globals.table.TitlesDone = runDone;
        globals.table.RanksDone = runDone;
    }
    // "http://r.example/0" ... : `count` rows, those at `ticked` ticked; their URLs.
    std::vector<std::string> FillTicked(int count, const std::vector<int>& ticked,
                                        const std::string& prefix = "http://r.example/") {
        std::vector<RowSpec> rows;
        for (int i = 0; i < count; ++i) {
            rows.emplace_back(prefix + std::to_string(i));
        }
        std::vector<std::string> urls;
        for (const int row : ticked) {
            rows[static_cast<size_t>(row)].checked = true;
            urls.push_back(rows[static_cast<size_t>(row)].url);
        }
        Fill(rows);
        return urls;
    }
    std::vector<std::string> FillAllTicked(int count) {
        std::vector<int> all(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            all[static_cast<size_t>(i)] = i;
        }
        return FillTicked(count, all);
    }

    // The boxes as the list shows them (1 ticked), each checked against its record.
    std::vector<int> TicksShown() {
        std::vector<int> states;
        for (int row = 0; row < model->rowCount(); ++row) {
            const QVariant state = model->data(model->index(row, 0), Qt::CheckStateRole);
            states.push_back(state.toInt() == Qt::Checked ? 1 : 0);
            EXPECT_EQ(links().Checked(static_cast<size_t>(row)), states.back() == 1) << row;
        }
        return states;
    }

    LinkListView* List() { return Control<LinkListView>(window.get(), "超级列表框1"); }
    QHeaderView* Header() { return List()->horizontalHeader(); }
    QMenu* Menu() { return Control<QMenu>(window.get(), "菜单_超列右键菜单"); }
    QPushButton* Start() { return Control<QPushButton>(window.get(), "按钮_开始查询"); }
    QString Status() { return Control<QLabel>(window.get(), "标签_状态")->text(); }
    // The query run has ended and the window has seen it: the button reads "开始查询" again.
    bool QueryOver() {
        return !globals.table.QueryRunning && Start()->text() == QStringLiteral("开始查询") &&
               Start()->isEnabled();
    }

    // The popup menu's entry of that caption, as the user picks it.
    void Trigger(const char* entry) {
        for (QAction* action : Menu()->actions()) {
            if (action->objectName() == QString::fromUtf8(entry)) {
                action->trigger();
                return;
            }
        }
        ADD_FAILURE() << "no menu entry " << entry;
    }
    // The popup menu's entry that opens a file dialog, answered with `path`.
    void AnswerFileDialog(const char* entry, const char* dialogName, const std::string& path) {
        Trigger(entry);
        auto* dialog = Control<QFileDialog>(window.get(), dialogName);
        ASSERT_NE(dialog, nullptr) << dialogName;
        dialog->selectFile(QString::fromStdString(path));
        static_cast<QDialog*>(dialog)->accept();
    }
    // Exactly these rows selected.
    void Select(const std::vector<int>& rows) {
        QItemSelectionModel* selection = List()->selectionModel();
        selection->clearSelection();
        for (const int row : rows) {
            selection->select(model->index(row, 0),
                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }

    // The messages open now under `parent` (the main window when null), the disavow's
    // confirmation left out, their texts in GBK; each must be a "提示".
    std::vector<std::string> Notices(QWidget* parent = nullptr) {
        std::vector<std::string> texts;
        for (QMessageBox* box : OpenNotices(parent)) {
            EXPECT_EQ(box->windowTitle(), QStringLiteral("提示"));
            texts.push_back(fromQt(box->text()));
        }
        return texts;
    }
    void CloseNotices() {
        for (QMessageBox* box : OpenNotices(nullptr)) {
            if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
                ok->click();
            }
        }
        QCoreApplication::processEvents();
    }

    std::vector<QMessageBox*> OpenNotices(QWidget* parent) {
        std::vector<QMessageBox*> boxes;
        for (QMessageBox* box : (parent ? parent : window.get())->findChildren<QMessageBox*>()) {
            if (box->isVisible() && box->objectName() != QStringLiteral("消息框_确认提交")) {
                boxes.push_back(box);
            }
        }
        return boxes;
    }

    TempSettings settings;
    Globals globals;
    std::unique_ptr<MainWindow> window;
    LinkModel* model = nullptr;
    std::unique_ptr<SandboxProcess> sandbox;
};

}  // namespace brevink::test
