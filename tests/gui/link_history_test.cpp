// The link history on the real main window (offscreen) against the sandbox, with the site's
// link set changed between queries (a new sandbox with another data file each time): the rows
// marked new, the counts on the status line, 勾选新外链 and 只显示新外链, the 外链历史 window with
// its lost links (a submitted one shown so) and their export, a failed query that leaves
// nothing lost, and a brevink.db from a newer program that keeps the query running.
#include <QFileDialog>
#include <QLabel>
#include <QTreeWidget>
#include <fstream>

#include "gui/history_window.h"
#include "gui/main_window_fixture.h"
#include "store/journal_db.h"
#include "support/journal_folder.h"

namespace brevink {
namespace {

using test::Control;
using test::kSite;
using test::RawDb;
using test::WaitFor;

// "http://spam.example/<k>" for k in [from, to].
std::vector<std::string> Spam(int from, int to) {
    std::vector<std::string> urls;
    for (int k = from; k <= to; ++k) {
        urls.push_back("http://spam.example/" + std::to_string(k));
    }
    return urls;
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class LinkHistoryTest : public test::MainWindowTest {
  protected:
    // A sandbox whose main site delivers exactly `urls` (anchor "a<k>" for the k-th).
    void SiteHas(const std::vector<std::string>& urls) {
        const std::string data = Path("links.txt");
        std::ofstream out(data, std::ios::binary | std::ios::trunc);
        out << "site " << kSite << "\n";
        for (size_t k = 0; k < urls.size(); ++k) {
            out << urls[k] << "\ta" << k << "\n";
        }
        out.close();
        sandbox.reset();
        test::SandboxOptions options;
        options.dataFile = data;
        StartSandbox(options);
    }
    // Clicks 开始查询 and waits until the run has ended and, for a complete query, its history is
    // recorded (a query row in the file for it).
    void Query(int queriesAfter) {
        Start()->click();
        ASSERT_TRUE(WaitFor([&] { return QueryOver(); }));
        ASSERT_TRUE(WaitFor([&] {
            return Db().Column("SELECT count(*) FROM query") == std::to_string(queriesAfter);
        })) << Db().Column("SELECT count(*) FROM query");
    }
    RawDb Db() { return RawDb(Path("brevink.db")); }

    // Per row: 1 when it shows as new (its colour and "首次发现于 …").
    std::vector<int> NewShown() {
        std::vector<int> marks;
        for (int row = 0; row < model->rowCount(); ++row) {
            const QString tip = model->data(model->index(row, 1), Qt::ToolTipRole).toString();
            // The tooltip is the cell's text, then the note on its own line.
            marks.push_back(tip.contains(QStringLiteral("\n首次发现于 ")) ? 1 : 0);
        }
        return marks;
    }
    static std::vector<int> Ones(size_t zeros, size_t ones) {
        std::vector<int> marks(zeros, 0);
        marks.resize(zeros + ones, 1);
        return marks;
    }
    // The lost links written through the window's button and its file dialog; the file read
    // back once the status line says it is written.
    std::string ExportLost(HistoryWindow* history, const char* button, const char* name) {
        Control<QLabel>(window.get(), "标签_状态")->clear();
        Control<QPushButton>(history, button)->click();
        QFileDialog* dialog = nullptr;  // the one open now (an answered one may not be gone yet)
        for (QFileDialog* open :
             history->findChildren<QFileDialog*>(QStringLiteral("对话框_导出消失外链"))) {
            dialog = open->isVisible() ? open : dialog;
        }
        EXPECT_NE(dialog, nullptr);
        if (dialog == nullptr) {
            return {};
        }
        dialog->selectFile(QString::fromStdString(Path(name)));
        static_cast<QDialog*>(dialog)->accept();
        EXPECT_TRUE(WaitFor([&] { return Status().startsWith(QStringLiteral("已导出消失外链")); }));
        std::ifstream in(Path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    HistoryWindow* OpenHistory() {
        Trigger("外链历史…");
        return Control<HistoryWindow>(window.get(), "窗口_外链历史");
    }
};

TEST_F(LinkHistoryTest, NewAndLostLinksOfASecondQueryAndThePicture) {
    SiteHas(Spam(1, 150));
    Query(1);
    EXPECT_EQ(Status(), QStringLiteral("查询完成：150 条外链"));
    EXPECT_EQ(NewShown(), Ones(150, 0)) << "the first query has nothing to compare with";

    // 1-10 gone, 151-165 new (after the others).
    SiteHas(Spam(11, 150) + Spam(151, 165));
    Query(2);
    ASSERT_TRUE(WaitFor([&] { return NewShown() == Ones(140, 15); }));
    const QRegularExpression line(
        QStringLiteral("^查询完成：155 条外链，新增 15 条，消失 10 条（与 \\d{4}-\\d\\d-\\d\\d "
                       "\\d\\d:\\d\\d:\\d\\d 相比）$"));
    EXPECT_TRUE(WaitFor([&] { return line.match(Status()).hasMatch(); })) << Status().toStdString();
    EXPECT_EQ(Db().Column("SELECT state || ' ' || link_count || ' ' || new_count || ' ' ||"
                          " lost_count FROM query"),
              "complete 150 150 0|complete 155 15 10");

    Trigger("勾选新外链");
    EXPECT_EQ(TicksShown(), Ones(140, 15));
    EXPECT_TRUE(Status().startsWith(QStringLiteral("已勾选新外链 15 条")))
        << Status().toStdString();

    Trigger("只显示新外链");
    EXPECT_EQ(NewShown(), Ones(0, 15));
    Trigger("只显示新外链");
    EXPECT_EQ(NewShown(), Ones(140, 15));

    // Link 3 went to the disavow and the platform took it: the lost list says so.
    ASSERT_TRUE(
        Db().Exec(std::string("INSERT INTO batch(id, account, site, created_at, link_count,"
                              " state, http_status, reason, finished_at) VALUES(1, 'demo', '") +
                  kSite +
                  "', '2026-12-01T08:00:00Z', 1, 'sent', 200, '', '2026-12-01T08:00:01Z');"
                  "INSERT INTO batch_link VALUES(1, 'http://spam.example/3');"));
    HistoryWindow* history = OpenHistory();
    ASSERT_NE(history, nullptr);
    auto* queries = Control<QTreeWidget>(history, "列表_查询记录");
    auto* lost = Control<QTreeWidget>(history, "列表_消失外链");
    ASSERT_TRUE(WaitFor([&] { return lost->topLevelItemCount() == 10; }));
    ASSERT_EQ(queries->topLevelItemCount(), 2);
    EXPECT_EQ(queries->topLevelItem(0)->text(2), QStringLiteral("155"));
    EXPECT_EQ(queries->topLevelItem(0)->text(3), QStringLiteral("15"));
    EXPECT_EQ(queries->topLevelItem(0)->text(4), QStringLiteral("10"));
    QStringList submitted;
    for (int row = 0; row < lost->topLevelItemCount(); ++row) {
        const QTreeWidgetItem* item = lost->topLevelItem(row);
        EXPECT_TRUE(item->text(0).startsWith(QStringLiteral("http://spam.example/")));
        if (!item->text(2).isEmpty()) {
            submitted << item->text(0) + QStringLiteral(" ") + item->text(1) + QStringLiteral(" ") +
                             item->text(2).left(3);
        }
    }
    EXPECT_EQ(submitted, QStringList{QStringLiteral("http://spam.example/3 a2 已提交")});

    // Exported as a URL list and as CSV, in the list's order.
    std::string urls;
    for (const char* k : {"1", "10", "2", "3", "4", "5", "6", "7", "8", "9"}) {
        urls += std::string("http://spam.example/") + k + "\n";
    }
    const std::string list = ExportLost(history, "按钮_导出消失网址", "lost.txt");
    EXPECT_EQ(list, urls);
    const std::string csv = ExportLost(history, "按钮_导出消失外链", "lost.csv");
    EXPECT_TRUE(csv.starts_with("\xEF\xBB\xBFURL,")) << csv;
    EXPECT_NE(csv.find("\r\nhttp://spam.example/3,a2,"), std::string::npos) << csv;
    EXPECT_NE(csv.find("\r\nhttp://spam.example/4,a3,\r\n"), std::string::npos) << csv;

    // The older query's lost list is empty: it was the first.
    queries->setCurrentItem(queries->topLevelItem(1));
    ASSERT_TRUE(WaitFor([&] { return lost->topLevelItemCount() == 0; }));

    // The retention setting drops the rows of lost links (as a later recording does): the
    // query keeps its count, and the window says why its list is empty.
    ASSERT_TRUE(Db().Exec("DELETE FROM link_seen WHERE last_seen_query = 1;"));
    auto* summary = Control<QLabel>(history, "标签_外链历史");
    queries->setCurrentItem(queries->topLevelItem(0));
    ASSERT_TRUE(WaitFor([&] { return summary->text().contains(QStringLiteral("保留设置")); }))
        << summary->text().toStdString();
    EXPECT_EQ(summary->text(), QStringLiteral("消失外链 10 条：这次查询的明细已按保留设置删除"));
    EXPECT_EQ(lost->topLevelItemCount(), 0);
}

// A failed query between two complete ones is kept with its state and makes nothing lost: the
// next complete query compares with the last complete one.
TEST_F(LinkHistoryTest, AFailedQueryLeavesNothingLost) {
    SiteHas(Spam(1, 150));
    Query(1);
    SiteHas(Spam(1, 149));
    Query(2);
    ASSERT_TRUE(WaitFor([&] {
        return Status().startsWith(QStringLiteral("查询完成：149 条外链，新增 0 条，消失 1 条"));
    })) << Status().toStdString();

    // Page 2 fails: its status line stays (the last query's counts are not shown for it).
    SiteHas(Spam(1, 120));
    ASSERT_TRUE(sandbox->SetFault("detail=http-500&page=2"));
    Query(3);
    EXPECT_TRUE(Status().startsWith(QStringLiteral("查询未完成"))) << Status().toStdString();
    EXPECT_EQ(Db().Column("SELECT state FROM query ORDER BY id"), "complete|complete|failed");
    EXPECT_EQ(Db().Column("SELECT count(*) FROM link_seen WHERE last_seen_query = 3"), "0");
    EXPECT_EQ(NewShown(), Ones(100, 0));

    SiteHas(Spam(1, 150) + Spam(151, 152));
    Query(4);
    ASSERT_TRUE(WaitFor([&] { return NewShown() == Ones(150, 2); }));
    EXPECT_TRUE(WaitFor([&] {
        return Status().startsWith(QStringLiteral("查询完成：152 条外链，新增 2 条，消失 0 条"));
    })) << Status().toStdString();
}

// A journal made by a newer program: the rows are shown, the status line says why the history
// was not recorded, and the file is left as it was.
TEST_F(LinkHistoryTest, ANewerJournalKeepsTheQueryAndSaysWhy) {
    ASSERT_TRUE(Db().Exec("CREATE TABLE future(x); PRAGMA user_version=99;"));
    SiteHas(Spam(1, 30));
    Start()->click();
    ASSERT_TRUE(WaitFor([&] { return Status().contains(QStringLiteral("外链历史未记录")); }));
    EXPECT_TRUE(Status().startsWith(QStringLiteral("查询完成：30 条外链；外链历史未记录：")))
        << Status().toStdString();
    EXPECT_EQ(model->rowCount(), 30);
    EXPECT_EQ(Db().Column("PRAGMA user_version"), "99");
    EXPECT_EQ(Db().Column("SELECT name FROM sqlite_master"), "future");
}

}  // namespace
}  // namespace brevink

BREVINK_GUI_TEST_MAIN()
