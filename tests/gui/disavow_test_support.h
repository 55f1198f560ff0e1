#pragma once
// The main window against the sandbox for the disavow tests: the confirmation and the run's
// "提示" message found among the window's boxes, and brevink.db read with a plain SQLite
// connection.
#include <QMessageBox>
#include <QTest>
#include <string>
#include <vector>

#include "gui/main_window_fixture.h"
#include "store/journal_db.h"
#include "support/journal_folder.h"

namespace brevink::test {

class DisavowWindowTest : public MainWindowTest {
  protected:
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
    // Waits for the confirmation (the keep-list is read first, off the UI thread); its text.
    std::string AwaitConfirmation() {
        if (!WaitFor([this] { return Confirmation() != nullptr; })) {
            ADD_FAILURE() << "no confirmation; status: " << Status().toStdString();
            return "";
        }
        return ConfirmationText();
    }
    // A click on 确定 of the open confirmation (Return would answer 取消 for a big disavow).
    void Confirm() {
        AwaitConfirmation();
        QMessageBox* box = Confirmation();
        ASSERT_NE(box, nullptr);
        ButtonOf(box, "确定")->click();
        QCoreApplication::processEvents();
    }
    static QAbstractButton* ButtonOf(QMessageBox* box, const char* caption) {
        for (QAbstractButton* button : box->buttons()) {
            if (button->text() == QString::fromUtf8(caption)) {
                return button;
            }
        }
        ADD_FAILURE() << "no button " << caption;
        return nullptr;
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
};

}  // namespace brevink::test
