// The risk score in the main window (offscreen): the 风险 column sorts by the number and its
// tooltip gives the reasons; "勾选风险 ≥ N 的外链…" asks for N, remembers it, and never ticks a
// kept host's row; a rules file that was not used is named on the status line.
#include <QInputDialog>
#include <QTest>

#include "gui/main_window_fixture.h"
#include "support/risk_rule_bit.h"
#include "web/profile_file.h"

namespace brevink {
namespace {

constexpr auto Bit = test::RuleBit;

using test::Control;
using test::RowSpec;
using test::WaitFor;

class RiskGuiTest : public test::MainWindowTest {
  protected:
    // Rows "http://r<i>.example/" scored as given (-1: left unscored).
    void FillScored(const std::vector<int>& scores, const std::vector<uint64_t>& reasons = {}) {
        std::vector<RowSpec> rows;
        for (size_t i = 0; i < scores.size(); ++i) {
            rows.push_back({.url = "http://r" + std::to_string(i) + ".example/"});
        }
        Fill(rows);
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
        links().SetRisk(ids, values, why, links().Generation());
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
    QInputDialog* AskedScore() {
        QInputDialog* dialog = nullptr;
        EXPECT_TRUE(WaitFor([&] {
            dialog = Control<QInputDialog>(window.get(), "对话框_勾选风险");
            return dialog != nullptr && dialog->isVisible();
        }));
        return dialog;
    }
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

TEST_F(RiskGuiTest, TheColumnSortsByTheNumber) {
    FillScored({9, 100, -1, 10, 0});
    const auto header = Header();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(model->headerData(kRiskColumn, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("风险"));
    const auto click = [&] {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(kRiskColumn) + 10, 5));
    };
    click();
    EXPECT_EQ(Column(kRiskColumn), (std::vector<std::string>{"", "0", "9", "10", "100"}));
    click();
    EXPECT_EQ(Column(kRiskColumn), (std::vector<std::string>{"100", "10", "9", "0", ""}));
}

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

TEST_F(RiskGuiTest, TickingByScoreSkipsKeptHostsAndRemembersTheScore) {
    FillScored({80, 60, 59, -1, 95});
    links().SetMark(4, kMarkKept, true);
    TickAtLeast(60, 60);
    EXPECT_EQ(TicksShown(), (std::vector<int>{1, 1, 0, 0, 0}));
    EXPECT_EQ(Status(), QStringLiteral("已勾选风险 ≥ 60 的外链 2 条，保留名单中的 1 条未勾选"));
    EXPECT_EQ(ReadProfileString(settings.path(), "WindowState", "RiskAtLeast", ""), "60");

    TickAtLeast(90, 60);
    EXPECT_EQ(TicksShown(), (std::vector<int>{1, 1, 0, 0, 0}));  // nothing unticked
    EXPECT_EQ(Status(), QStringLiteral("已勾选风险 ≥ 90 的外链 0 条，保留名单中的 1 条未勾选"));
    TickAtLeast(0, 90);
    EXPECT_EQ(TicksShown(), (std::vector<int>{1, 1, 1, 0, 0}));
}

TEST_F(RiskGuiTest, WithNoScoresTheStatusLineSaysSo) {
    FillScored({-1, -1});
    TickAtLeast(60, 60);
    EXPECT_EQ(TicksShown(), (std::vector<int>{0, 0}));
    EXPECT_EQ(Status(), QStringLiteral("外链尚未评分：查询完成后才有风险分数"));
}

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
