// Closing the main window when its settings cannot be saved (the settings file's folder is a
// plain file): the user is asked 重试 / 仍然关闭 / 取消 instead of losing what was typed, and a
// close by a termination signal asks nothing.
#include <QLineEdit>
#include <QMessageBox>
#include <QSignalSpy>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "gui/close_on_signal.h"
#include "gui/main_window_fixture.h"

namespace brevink {
namespace {

using test::Control;
using test::WaitFor;

class SettingsCloseTest : public test::MainWindowTest {
  protected:
    SettingsCloseTest() : closed(window.get(), &MainWindow::closed) {
        std::ofstream(blocker, std::ios::binary) << "a file where a folder would be";
        globals.settingsPath = blocker + "/settings.ini";
        Control<QLineEdit>(window.get(), "编辑框_帐号")->setText(QStringLiteral("typed-account"));
    }

    QMessageBox* Question() {
        QMessageBox* found = nullptr;
        WaitFor([&] {
            for (QMessageBox* box :
                 window->findChildren<QMessageBox*>(QStringLiteral("消息框_设置未保存"))) {
                found = box->isVisible() ? box : found;
            }
            return found != nullptr;
        });
        return found;
    }
    void Answer(const char* caption) {
        QMessageBox* box = Question();
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->text().contains(QStringLiteral("设置未能保存：无法写入")))
            << box->text().toStdString();
        for (QAbstractButton* button : box->buttons()) {
            if (button->text() == QString::fromUtf8(caption)) {
                button->click();
                return;
            }
        }
        ADD_FAILURE() << "no button " << caption;
    }
    // The folder made writable: the settings can be saved now.
    void Unblock() {
        std::filesystem::remove(blocker);
        std::filesystem::create_directory(blocker);
    }

    const std::string blocker = settings.dir() + "/blocked";
    QSignalSpy closed;
};

TEST_F(SettingsCloseTest, CancelKeepsTheWindowOpenAndRetrySavesOnceItCan) {
    window->close();
    Answer("取消");
    QApplication::processEvents();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(closed.count(), 0);

    window->close();
    Answer("重试");  // still blocked: asked again
    ASSERT_NE(Question(), nullptr);
    EXPECT_TRUE(window->isVisible());
    Unblock();
    Answer("重试");
    ASSERT_TRUE(WaitFor([&] { return closed.count() == 1; }));
    EXPECT_FALSE(window->isVisible());
    std::ifstream saved(globals.settingsPath, std::ios::binary);
    const std::string content((std::istreambuf_iterator<char>(saved)), {});
    EXPECT_NE(content.find("=typed-account"), std::string::npos) << content;
}

TEST_F(SettingsCloseTest, CloseAnywayClosesWithoutSaving) {
    window->close();
    Answer("仍然关闭");
    ASSERT_TRUE(WaitFor([&] { return closed.count() == 1; }));
    EXPECT_FALSE(window->isVisible());
}

// Also while the question is open (the user may be gone).
TEST_F(SettingsCloseTest, ATerminationSignalClosesWithoutAskingAndSaysWhyOnStderr) {
    window->close();
    ASSERT_NE(Question(), nullptr);
    CloseOnTerminationSignals(window.get());
    testing::internal::CaptureStderr();
    std::raise(SIGTERM);
    const bool closedNow = WaitFor([&] { return closed.count() == 1; });
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(closedNow);
    EXPECT_TRUE(window->findChildren<QMessageBox*>(QStringLiteral("消息框_设置未保存")).isEmpty());
    EXPECT_NE(err.find("brevink: "), std::string::npos) << err;
}

}  // namespace
}  // namespace brevink

BREVINK_GUI_TEST_MAIN()
