// The query run scores the links once the pages are in: the sandbox's risk site, whose clean
// links score 0 and whose spam (by kind) scores what its rules weigh.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runs/query_run.h"
#include "support/risk_rule_bit.h"
#include "support/sandbox_process.h"

namespace brevink {
namespace {

// Bit is test::RuleBit under a shorter name, so each expected mask below is built by OR-ing rule
// names rather than writing raw bit values.
constexpr auto Bit = test::RuleBit;

TEST(RiskSandbox, SpamScoresHighAndCleanLinksZero) {
    // The extra "--risk" argument is passed to the sandbox process; if it did not start, the test
    // stops here and prints the process's error.
    test::SandboxProcess sandbox(test::SandboxOptions{.extraArgs = {"--risk"}});
    ASSERT_TRUE(sandbox.Started()) << sandbox.Error();
    LinkTableState state;
    RankCache cache;
    QueryRunInputs inputs;
    inputs.endpoints = sandbox.Endpoints();
    inputs.cookie = sandbox.SessionCookie();
    inputs.site = "risk.example";
    inputs.risk.scorer = std::make_shared<const RiskScorer>(ShippedRiskRules());
    // The blocklist callback matches only the exact host "bbs.example". Among the checked rows,
    // only row 18 carries the blocklist bit.
    inputs.risk.blocklisted = [](std::string_view host) { return host == "bbs.example"; };
    state.PagePhase = true;
    state.QueryRunning = true;
    // The two state flags are set by hand before the call, so the run starts from the state the
    // header describes: pages already in.
    RunQuery(state, cache, inputs);

    std::vector<LinkRow> rows;
    // Rows are copied out inside the Read callback, by id from 0 to Size()-1, so the checks below
    // work on the copies after the read ends.
    state.LinkRecords.Read([&](const LinkTable& table) {
        for (size_t i = 0; i < table.Size(); ++i) {
            rows.push_back(table.RowById(static_cast<uint32_t>(i)));
        }
    });
    ASSERT_EQ(rows.size(), 268U);
    // Each entry gives a row id and its exact reason mask. Rows that are not listed (24 to 46 and
    // 49 to 266) are not checked at all.
    const struct {
        size_t row;
        uint64_t reasons;
    } expected[] = {
        {0, 0},
        {1, 0},
        {2, 0},
        {3, 0},
        {4, 0},
        {5, 0},
        {6, Bit("gambling") | Bit("risky-tld")},
        {7, Bit("gambling") | Bit("risky-tld")},
        {8, Bit("adult") | Bit("risky-tld")},
        {9, Bit("pharma") | Bit("risky-tld")},
        {10, Bit("fake-papers")},
        {11, Bit("loans") | Bit("risky-tld")},
        {12, Bit("game-cheats")},
        {13, Bit("seo-spam")},
        {14, Bit("seo-spam")},
        {15, Bit("gambling") | Bit("ip-host") | Bit("spam-landing")},
        {16, Bit("ip-host")},
        {17, Bit("spam-landing")},
        {18, Bit("spam-landing") | Bit("blocklist")},
        {19, Bit("spam-landing")},
        {20, Bit("spam-landing")},
        {21, Bit("foreign-script")},
        {22, Bit("garbled")},
        {23, Bit("farm")},
        {47, Bit("farm")},
        {48, Bit("sitewide")},
        {267, Bit("sitewide")},
    };
    for (const auto& row : expected) {
        SCOPED_TRACE(std::string(rows[row.row].url));
        EXPECT_EQ(rows[row.row].riskReasons, row.reasons);
    }
    // Only a few scores are pinned: rows 0 to 5 must be exactly 0, rows 6 to 9 at least 60, and
    // row 15, with three reasons, exactly 85.
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(rows[i].risk, 0);
    }
    for (size_t i = 6; i < 10; ++i) {
        EXPECT_GE(rows[i].risk, 60) << rows[i].url;
    }
    EXPECT_EQ(rows[15].risk, 85);
}

}  // namespace
}  // namespace brevink
