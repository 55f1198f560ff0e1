/*
 * Checks that a risk pass scores each row of a link table using facts gathered from the whole
 * table, and that a stopped pass or a pass without a scorer writes nothing. The fixture fills 25
 * rows: 20 subdomains of one domain, an IP host, a blocklisted host, a plain host, a host whose
 * title is the unreachable text, and a row that is not a URL. RunRiskPass writes a score and
 * reason bits into each row, and Risks reads them back in table order.
 */
#include "runs/risk_pass.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runs/lookup_loop.h"
#include "support/link_rows.h"
#include "support/risk_rule_bit.h"

namespace brevink {
namespace {

// Bit(id) gives the reason bit of the named rule, for comparing with a row's riskReasons.
constexpr auto Bit = test::RuleBit;

using test::AddRows;

// The host facts come from the whole table: hosts under one domain, links of one host, IP
// hosts, the blocklist's answer; titles count as looked up only when the run says so.
class RiskPassTest : public testing::Test {
  protected:
    void SetUp() override {
        std::vector<test::RowSpec> rows;
        // Twenty hosts under one domain are what make the farm rule fire on each of them.
        for (int i = 0; i < 20; ++i) {
            rows.push_back({.url = "http://s" + std::to_string(i) + ".farm.com/", .title = "t"});
        }
        rows.push_back({.url = "http://1.2.3.4/x", .title = "t"});
        rows.push_back({.url = "http://blocked.example.org/a", .title = "t"});
        rows.push_back({.url = "http://www.good.com/", .title = "t"});
        rows.push_back({.url = "http://dead.good.com/", .title = UnreachableHostText("timeout")});
        rows.push_back({.url = "not a url"});
        AddRows(table_, rows);
        inputs_.scorer = std::make_shared<const RiskScorer>(ShippedRiskRules());
        // The blocklist is asked about the host alone.
        inputs_.blocklisted = [](std::string_view host) { return host == "blocked.example.org"; };
    }

    std::vector<std::pair<int, uint64_t>> Risks() const {
        std::vector<std::pair<int, uint64_t>> risks;
        table_.Read([&](const LinkTable& rows) {
            for (size_t position = 0; position < rows.Size(); ++position) {
                risks.emplace_back(rows.Row(position).risk, rows.Row(position).riskReasons);
            }
        });
        return risks;
    }

    LinkTable table_;
    RiskPassInputs inputs_;
};

TEST_F(RiskPassTest, ScoresEveryRowFromTheWholeTable) {
    // Before any pass, a row's risk reads -1, meaning not scored.
    EXPECT_EQ(Risks()[0].first, -1);
    ASSERT_TRUE(RunRiskPass(table_, inputs_));
    const auto risks = Risks();
    ASSERT_EQ(risks.size(), 25U);
    EXPECT_EQ(risks[0].second, Bit("farm"));
    EXPECT_EQ(risks[19].second, Bit("farm"));
    EXPECT_EQ(risks[20].second, Bit("ip-host"));
    EXPECT_EQ(risks[21].second, Bit("blocklist"));
    // A row that no rule fires on still gets score 0 and no bits written, no longer -1.
    EXPECT_EQ(risks[22], std::make_pair(0, uint64_t{0}));
    EXPECT_EQ(risks[23], std::make_pair(0, uint64_t{0}));  // titles not looked up
    EXPECT_EQ(risks[24], std::make_pair(0, uint64_t{0}));

    // The same pass is rerun with titles marked as looked up. The no-title rule then covers the
    // unreachable title and the row that has none.
    inputs_.titlesLooked = true;
    ASSERT_TRUE(RunRiskPass(table_, inputs_));
    EXPECT_EQ(Risks()[22].second, 0U);
    EXPECT_EQ(Risks()[23].second, Bit("no-title"));  // unreachable counts as none
    EXPECT_EQ(Risks()[24].second, Bit("no-title"));
}

TEST_F(RiskPassTest, AStopOrAnEmptiedTableWritesNothing) {
    std::stop_source stop;
    stop.request_stop();
    // A stop requested before the run makes it return false, and row 20 keeps -1.
    EXPECT_FALSE(RunRiskPass(table_, inputs_, stop.get_token()));
    EXPECT_EQ(Risks()[20].first, -1);
    inputs_.scorer = nullptr;
    // With no scorer the pass returns true, yet it still writes nothing.
    EXPECT_TRUE(RunRiskPass(table_, inputs_));
    EXPECT_EQ(Risks()[20].first, -1);
}

}  // namespace
}  // namespace brevink
