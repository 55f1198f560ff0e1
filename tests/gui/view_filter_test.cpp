// The view filter and the blocklists on the real main window (offscreen): the filter hides rows
// from the list only; ticks of all rows, the count line and the disavow (against the sandbox)
// take the hidden rows, and the status line and the confirmation say how many ticked rows are
// hidden. Blocklists are imported into brevink.db, replaced by a second import of the same
// file name, listed with their counts and removed.
#include <QAction>
#include <QFileDialog>
#include <QInputDialog>
#include <QPushButton>
#include <QTreeWidget>
#include <fstream>

#include "gui/disavow_test_support.h"
#include "table/link_columns.h"
#include "table/tick_commands.h"

namespace brevink {
namespace {

using test::Control;
using test::WaitFor;

// Adds two lookups to the disavow window fixture. Entry finds a menu action under the window by
// the given name, so a test can read whether the action is checked. UrlsShown returns the URL
// column of the rows the model currently exposes, which means rows hidden by the view filter are
// left out.
class ViewFilterWindowTest : public test::DisavowWindowTest {
  protected:
    QAction* Entry(const char* caption) { return Control<QAction>(window.get(), caption); }
    std::vector<std::string> UrlsShown() {
        std::vector<std::string> urls;
        for (int row = 0; row < model->rowCount(); ++row) {
            // Converts with toStdString, which is UTF-8 rather than the internal code page, so it
            // only matches the ASCII URLs these tests fill.
            urls.push_back(
                model->data(model->index(row, 1), Qt::DisplayRole).toString().toStdString());
        }
        return urls;
    }
};

TEST_F(ViewFilterWindowTest, AHiddenTickedRowIsStillDisavowedAndTheQuestionSaysSo) {
    StartSandbox();
    // The returned URLs are the ticked rows (1 and 4), and that list is what the platform must
    // receive as its only batch.
    const std::vector<std::string> ticked = FillTicked(6, {1, 4});
    Trigger("只显示未勾选的外链");
    EXPECT_EQ(model->rowCount(), 4);
    EXPECT_TRUE(Entry("只显示未勾选的外链")->isChecked());
    // Six rows with two ticked, shown under the unticked-only view: 2 ticked of 6, with 4 rows
    // left on screen.
    EXPECT_TRUE(Status().contains(QStringLiteral("已勾选 2 / 6，显示 4 行")))
        << Status().toStdString();
    EXPECT_TRUE(Status().contains(QStringLiteral("2 条已勾选的外链被视图筛选隐藏")))
        << Status().toStdString();

    Trigger("拒绝勾选外链");
    const std::string question = AwaitConfirmation();
    EXPECT_NE(question.find("将提交 2 条外链"), std::string::npos) << question;
    EXPECT_NE(question.find("勾选的外链中有 2 条被视图筛选隐藏"), std::string::npos) << question;
    Confirm();
    AwaitNotice();
    // The hidden rows 1 and 4 still go out, which shows that the disavow reads the records and not
    // the rows on screen.
    EXPECT_EQ(ReceivedBatches(), (std::vector<std::vector<std::string>>{ticked}));
}

TEST_F(ViewFilterWindowTest, TickCommandsOfAllRowsReachTheHiddenRowsAndAllBringsThemBack) {
    FillTicked(5, {0});
    Trigger("只显示已勾选的外链");
    EXPECT_EQ(UrlsShown(), (std::vector<std::string>{"http://r.example/0"}));
    Trigger("全部勾选");
    // Ticking all reaches all five records even though only one row is visible.
    EXPECT_EQ(CountTicks(links()).ticked, 5u);
    EXPECT_EQ(model->rowCount(), 1) << "the rows shown stay until the view is chosen again";
    Trigger("只显示已勾选的外链");  // a click on the checked entry switches the filter off
    EXPECT_TRUE(Entry("显示全部外链")->isChecked());
    EXPECT_EQ(TicksShown(), (std::vector<int>{1, 1, 1, 1, 1}));

    Trigger("只显示未勾选的外链");
    // Every record is ticked now, so the unticked-only view shows nothing, and inverting all then
    // clears all five.
    EXPECT_EQ(model->rowCount(), 0);
    Trigger("全部反选");
    EXPECT_EQ(CountTicks(links()).ticked, 0u);
    Trigger("显示全部外链");
    EXPECT_EQ(TicksShown(), (std::vector<int>{0, 0, 0, 0, 0}));
    // With no row hidden, the status line no longer reports a shown-row count.
    EXPECT_FALSE(Status().contains(QStringLiteral("显示 5 行"))) << Status().toStdString();
}

TEST_F(ViewFilterWindowTest, SortWithTheFilterOnOrdersEveryRowAndANewQueryShowsAll) {
    // Ranks 3, 1 and 2 sort ascending as b, c, a. With only a and c visible, the list shows c then
    // a. Showing all afterwards proves that the hidden b was placed by the same sort.
    Fill({{.url = "a.com", .rank = 3, .checked = true},
          {.url = "b.com", .rank = 1},
          {.url = "c.com", .rank = 2, .checked = true}});
    Select({0, 1});
    Trigger("只显示已勾选的外链");
    Select({1});
    // The signal is emitted directly instead of clicking the header.
    Header()->sectionClicked(kRankColumn);
    EXPECT_EQ(UrlsShown(), (std::vector<std::string>{"c.com", "a.com"}));
    Trigger("显示全部外链");
    EXPECT_EQ(UrlsShown(), (std::vector<std::string>{"b.com", "c.com", "a.com"}));

    Trigger("只显示新外链");
    // No row is new, so the new-only view is empty. A fresh fill must reset the view to show all.
    EXPECT_EQ(model->rowCount(), 0);
    links().Clear();
    Fill({{.url = "d.com"}});
    EXPECT_TRUE(Entry("显示全部外链")->isChecked());
    EXPECT_EQ(model->rowCount(), 1);
}

TEST_F(ViewFilterWindowTest, BlocklistsAreImportedReplacedListedAndRemoved) {
    const std::string list = Path("spam-list.txt");
    // The file has a byte order mark, CRLF line ends, a comment line, a domain line, a URL whose
    // host counts and a line with no host. That leaves 2 domains.
    std::ofstream(list, std::ios::binary) << "\xEF\xBB\xBF# shared\r\ndomain: a.example\r\n"
                                             "http://www.b.example/x\r\nnot a host\r\n";
    AnswerFileDialog("导入屏蔽名单…", "对话框_导入屏蔽名单", list);
    // The import finishes later, so the test waits for the status line before reading the count.
    ASSERT_TRUE(WaitFor([&] { return Status().startsWith(QStringLiteral("已从 spam-list.txt")); }))
        << Status().toStdString();
    EXPECT_TRUE(Status().startsWith(QStringLiteral("已从 spam-list.txt 导入屏蔽名单 2 个域名")))
        << Status().toStdString();
    EXPECT_EQ(Journal("SELECT domain FROM blocklist ORDER BY domain"), "a.example|www.b.example");

    // Opening the stream truncates the file. Importing the same file name again replaces its old
    // entries, which leaves only c.example.
    std::ofstream(list, std::ios::binary) << "domain:c.example\n";
    AnswerFileDialog("导入屏蔽名单…", "对话框_导入屏蔽名单", list);
    ASSERT_TRUE(WaitFor([&] { return Journal("SELECT domain FROM blocklist") == "c.example"; }));

    const std::string other = Path("other.txt");
    std::ofstream(other, std::ios::binary) << "domain:d.example\ndomain:e.example\n";
    AnswerFileDialog("导入屏蔽名单…", "对话框_导入屏蔽名单", other);
    // A different file name adds its entries to the kept ones: 1 + 2 = 3.
    ASSERT_TRUE(WaitFor([&] { return Journal("SELECT COUNT(*) FROM blocklist") == "3"; }));

    Trigger("管理屏蔽名单…");
    auto* sources = Control<QTreeWidget>(window.get(), "列表_屏蔽名单");
    ASSERT_NE(sources, nullptr);
    ASSERT_TRUE(WaitFor([&] { return sources->topLevelItemCount() == 2; }));
    EXPECT_EQ(sources->topLevelItem(0)->text(0), QStringLiteral("other.txt"));
    EXPECT_EQ(sources->topLevelItem(0)->text(1), QStringLiteral("2"));
    // The second source is spam-list.txt, holding its one remaining domain.
    EXPECT_EQ(sources->topLevelItem(1)->text(1), QStringLiteral("1"));
    sources->setCurrentItem(sources->topLevelItem(0));
    Control<QPushButton>(window.get(), "按钮_删除名单")->click();
    ASSERT_TRUE(WaitFor([&] { return sources->topLevelItemCount() == 1; }));
    EXPECT_EQ(sources->topLevelItem(0)->text(0), QStringLiteral("spam-list.txt"));
    // Removing other.txt deletes its two domains and keeps the other source.
    EXPECT_EQ(Journal("SELECT source || ' ' || domain FROM blocklist"), "spam-list.txt c.example");
}

// The score N of the risk view is the one 勾选风险 ≥ N remembers: each offers what the other
// was last given. Rows not scored yet are in no risk view.
TEST_F(ViewFilterWindowTest, TheRiskViewSharesItsScoreWithTheRiskTicks) {
    Fill({{.url = "a.com"}, {.url = "b.com"}, {.url = "c.com"}, {.url = "d.com"}});
    const std::vector<uint32_t> ids{0, 1, 2};
    const std::vector<uint8_t> scores{80, 40, 55};
    const std::vector<uint64_t> reasons{1, 1, 1};
    // Scores 80, 40 and 55 go to a, b and c. d stays unscored, so no risk view ever shows it.
    links().SetRisk(ids, scores, reasons, links().Generation());

    Trigger("只显示风险 ≥ N 的外链…");
    auto* view = Control<QInputDialog>(window.get(), "输入框_风险分数");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->intValue(), 60);  // nothing remembered yet
    view->setIntValue(50);
    view->accept();
    // With a threshold of 50, a (80) and c (55) pass. b (40) falls below, and d has no score.
    EXPECT_EQ(UrlsShown(), (std::vector<std::string>{"a.com", "c.com"}));

    Trigger("勾选风险 ≥ N 的外链…");
    auto* ticks = Control<QInputDialog>(window.get(), "对话框_勾选风险");
    ASSERT_NE(ticks, nullptr);
    EXPECT_EQ(ticks->intValue(), 50);
    ticks->setIntValue(70);
    ticks->accept();
    // A threshold of 70 ticks only a (80).
    EXPECT_EQ(CountTicks(links()).ticked, 1u);

    Trigger("显示全部外链");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the answered one goes
    Trigger("只显示风险 ≥ N 的外链…");
    view = Control<QInputDialog>(window.get(), "输入框_风险分数");
    ASSERT_NE(view, nullptr);
    // The view now offers the 70 last given to the tick command. Rejecting closes the dialog
    // without entering a score.
    EXPECT_EQ(view->intValue(), 70);
    view->reject();
}

}  // namespace
}  // namespace brevink

BREVINK_GUI_TEST_MAIN()
