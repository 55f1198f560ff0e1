// The risk score in the main window (offscreen): the 风险 column sorts by the number and its
// tooltip gives the reasons; "勾选风险 ≥ N 的外链…" asks for N, remembers it, and never ticks a
// kept host's row; a rules file that was not used is named on the status line.
#include <QInputDialog>
#include <QTest>
#include <fstream>

#include "gui/main_window_fixture.h"
#include "runs/risk_rules_file.h"
#include "support/risk_rule_bit.h"
#include "web/profile_file.h"

namespace brevink {
namespace {

// Builds a reason mask from a rule's name, so masks can be combined with | as in the tooltip test.
constexpr auto Bit = test::RuleBit;

using test::Control;
using test::RowSpec;
using test::WaitFor;

// Builds on the main-window fixture. The helpers below fill scored rows, read a column's display
// text and drive the "tick by score" dialog.
class RiskGuiTest : public test::MainWindowTest {
  protected:
    // Rows "http://r<i>.example/" scored as given (-1: left unscored).
    void FillScored(const std::vector<int>& scores, const std::vector<uint64_t>& reasons = {}) {
        std::vector<RowSpec> rows;
        for (size_t i = 0; i < scores.size(); ++i) {
            rows.push_back({.url = "http://r" + std::to_string(i) + ".example/"});
        }
        Fill(rows);
        // Only scored rows enter the three parallel arrays, with id = row index. For {9, 100, -1,
        // 10, 0} the ids are {0, 1, 3, 4}. A reasons list shorter than the rows gives mask 0 to
        // the rest.
        std::vector<uint32_t> ids;
        std::vector<uint8_t> values;
        std::vector<uint64_t> why;
        for (size_t i = 0; i < scores.size(); ++i) {
            if (scores[i] >= 0) {
                ids.push_back(static_cast<uint32_t>(i));
                values.push_back(static_cast<uint8_t>(scores[i]));
                why.push_back(i < reasons.size() ? reasons[i] : 0);
            }
        }
        // The generation is read after Fill, so the scores go with the table just filled.
        links().SetRisk(ids, values, why, links().Generation());
        // Flushed so that the view's model shows the scores before the test reads cells or clicks
        // headers.
        model->FlushToView();
    }
    std::vector<std::string> Column(int column) const {
        std::vector<std::string> texts;
        for (int row = 0; row < model->rowCount(); ++row) {
            texts.push_back(
                fromQt(model->data(model->index(row, column), Qt::DisplayRole).toString()));
        }
        return texts;
    }
    // Polls until a visible dialog with that object name exists. If none becomes visible, it
    // returns whatever was last found, possibly nullptr.
    QInputDialog* AskedScore() {
        QInputDialog* dialog = nullptr;
        EXPECT_TRUE(WaitFor([&] {
            dialog = Control<QInputDialog>(window.get(), "对话框_勾选风险");
            return dialog != nullptr && dialog->isVisible();
        }));
        return dialog;
    }
    // `offered` is the value the dialog shows when it opens. It is 60 the first time and
    // afterwards the last accepted score. The helper returns only after the dialog is gone.
    void TickAtLeast(int score, int offered) {
        Trigger("勾选风险 ≥ N 的外链…");
        QInputDialog* dialog = AskedScore();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->intValue(), offered);
        dialog->setIntValue(score);
        dialog->accept();
        ASSERT_TRUE(WaitFor(
            [&] { return Control<QInputDialog>(window.get(), "对话框_勾选风险") == nullptr; }));
    }
};

// In text order "10" and "100" would come before "9". Numeric order proves the column sorts by the
// number. The unscored row shows empty and comes before 0 ascending and after 0 descending.
TEST_F(RiskGuiTest, TheColumnSortsByTheNumber) {
    FillScored({9, 100, -1, 10, 0});
    const auto header = Header();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(model->headerData(kRiskColumn, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("风险"));
    // The click lands 10 px into the risk column's header section and 5 px down, clear of the
    // section's edges.
    const auto click = [&] {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(kRiskColumn) + 10, 5));
    };
    click();
    EXPECT_EQ(Column(kRiskColumn), (std::vector<std::string>{"", "0", "9", "10", "100"}));
    click();
    EXPECT_EQ(Column(kRiskColumn), (std::vector<std::string>{"100", "10", "9", "0", ""}));
}

// Uses the shipped rules so the reason bits have texts. With more than one reason, the score line
// ends in a colon and each reason takes its own line. A score of 0 with no bits says no rule hit,
// and an unscored row has no tooltip.
TEST_F(RiskGuiTest, TheTooltipListsTheReasons) {
    model->SetRiskRules(std::make_shared<const RiskRuleSet>(ShippedRiskRules()));
    FillScored({35, 0, -1}, {Bit("gambling") | Bit("rank-zero")});
    const auto tip = [&](int row) {
        return model->data(model->index(row, kRiskColumn), Qt::ToolTipRole).toString();
    };
    EXPECT_EQ(tip(0), QStringLiteral("风险 35：\n锚文本或标题含博彩词\n查了权重，权重为 0"));
    EXPECT_EQ(tip(1), QStringLiteral("风险 0：没有规则命中"));
    EXPECT_TRUE(tip(2).isEmpty());  // not scored yet
}

// Scores {80, 60, 59, −1, 95}, with row 4's host kept. At ≥ 60, rows 0 and 1 are ticked, row 4
// qualifies but is skipped and counted, and 59 and the unscored row are left. At ≥ 90, only the
// kept row qualifies, so nothing is ticked and nothing is unticked: ticking by score only adds. At
// ≥ 0, row 2 joins, while the unscored and kept rows still stay unticked.
TEST_F(RiskGuiTest, TickingByScoreSkipsKeptHostsAndRemembersTheScore) {
    FillScored({80, 60, 59, -1, 95});
    links().SetMark(4, kMarkKept, true);
    TickAtLeast(60, 60);
    EXPECT_EQ(TicksShown(), (std::vector<int>{1, 1, 0, 0, 0}));
    EXPECT_EQ(Status(), QStringLiteral("已勾选风险 ≥ 60 的外链 2 条，保留名单中的 1 条未勾选"));
    // The accepted score is written to the settings file as text, which is why the second dialog
    // offers 60.
    EXPECT_EQ(ReadProfileString(settings.path(), "WindowState", "RiskAtLeast", ""), "60");

    TickAtLeast(90, 60);
    EXPECT_EQ(TicksShown(), (std::vector<int>{1, 1, 0, 0, 0}));  // nothing unticked
    EXPECT_EQ(Status(), QStringLiteral("已勾选风险 ≥ 90 的外链 0 条，保留名单中的 1 条未勾选"));
    TickAtLeast(0, 90);
    EXPECT_EQ(TicksShown(), (std::vector<int>{1, 1, 1, 0, 0}));
}

// With no row scored, the dialog still offers its default and the status line explains that no
// scores exist yet instead of reporting a count.
TEST_F(RiskGuiTest, WithNoScoresTheStatusLineSaysSo) {
    FillScored({-1, -1});
    TickAtLeast(60, 60);
    EXPECT_EQ(TicksShown(), (std::vector<int>{0, 0}));
    EXPECT_EQ(Status(), QStringLiteral("外链尚未评分：查询完成后才有风险分数"));
}

// The blocklist rule reads the lists in force: a list imported or removed after the rows were
// scored scores them again (on a worker), the listed host's rows alone gaining the reason.
TEST_F(RiskGuiTest, ABlocklistChangeScoresTheRowsAgain) {
    // Loads the rules before filling, so the blocklist rule is in force when the import triggers a
    // rescore.
    LoadRiskRules(globals);
    FillScored({0, 0, 0});
    const uint64_t listed = Bit("blocklist");
    const auto reasons = [&] {
        // Reads every row's reason mask by record id inside the table's read access, in id order.
        return links().Read([](const LinkTable& rows) {
            std::vector<uint64_t> all;
            for (uint32_t id = 0; id < rows.RecordCount(); ++id) {
                all.push_back(rows.RowById(id).riskReasons);
            }
            return all;
        });
    };
    const std::string list = Path("spam.txt");
    // One host per "domain:" line. Only r1.example is listed, so only row 1 may gain the reason.
    std::ofstream(list, std::ios::binary) << "domain: r1.example\n";
    AnswerFileDialog("导入屏蔽名单…", "对话框_导入屏蔽名单", list);
    // The rescore runs on a worker, so the test waits for it instead of checking at once.
    ASSERT_TRUE(WaitFor([&] { return (reasons()[1] & listed) != 0; }));
    EXPECT_EQ(reasons()[0] & listed, 0u);
    EXPECT_EQ(reasons()[2] & listed, 0u);
    ASSERT_TRUE(WaitFor([&] {
        return Status().endsWith(QStringLiteral("风险分数已按屏蔽名单重新计算"));
    })) << Status().toStdString();
    EXPECT_TRUE(Status().startsWith(QStringLiteral("已从 spam.txt 导入屏蔽名单 1 个域名")))
        << Status().toStdString();
    const int score = links().Read([](const LinkTable& rows) { return rows.RowById(1).risk; });
    EXPECT_GE(score, 60);
    EXPECT_EQ(Column(kRiskColumn)[1], std::to_string(score));  // the list shows the new score

    // Overwriting the file and importing again replaces the list, so row 1 loses the reason while
    // row 2 gains it.
    std::ofstream(list, std::ios::binary) << "domain: r2.example\n";  // replaces the list
    AnswerFileDialog("导入屏蔽名单…", "对话框_导入屏蔽名单", list);
    ASSERT_TRUE(WaitFor([&] { return (reasons()[2] & listed) != 0; }));
    EXPECT_EQ(reasons()[1] & listed, 0u);
}

// Builds a window without the fixture, to show that a rules problem found before the window exists
// is shown verbatim on the status label from construction. StopRuns is called before the window
// goes out of scope.
TEST(RiskRulesStatus, AnUnusedRulesFileIsNamedOnTheStatusLine) {
    test::TempSettings settings;
    Globals globals;
    globals.settingsPath = settings.path();
    globals.riskRulesProblem = "风险规则.txt 第 3 行：weight 应为 0 到 100 的整数，已使用内置规则";
    MainWindow window(globals);
    EXPECT_EQ(Control<QLabel>(&window, "标签_状态")->text(),
              QString::fromStdString(globals.riskRulesProblem));
    window.StopRuns();
}

}  // namespace
}  // namespace brevink

BREVINK_GUI_TEST_MAIN()
