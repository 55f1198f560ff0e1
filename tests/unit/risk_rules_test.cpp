/*
 * Tests the risk rules. Each built-in rule is checked against a link that trips it and a link that
 * nearly does. Further tests cover how weights add up, how reason captions are built, where the
 * word matcher allows a word to start and end, and how a user rule file edits the built-in set or,
 * when broken, is dropped with a message naming its line. Links are written in UTF-8, and ScoreOf
 * converts them to the internal code page before the scorer sees them. A rule's reason bit is 1
 * shifted by its position in the rule list, which IndexOf finds by id.
 */
#include "table/risk_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

#include "runs/risk_rules_file.h"
#include "table/risk_score.h"
#include "table/word_matcher.h"
#include "web/codepage.h"

namespace brevink {
namespace {

// Searches linearly by id and returns -1 when no rule has it. Otherwise the position it returns is
// also the rule's bit index.
int IndexOf(const RiskRuleSet& rules, std::string_view id) {
    const auto found = std::find_if(rules.rules.begin(), rules.rules.end(),
                                    [&](const RiskRule& rule) { return rule.id == id; });
    return found == rules.rules.end() ? -1 : static_cast<int>(found - rules.rules.begin());
}

// A link as the table holds it: texts given in UTF-8 here, stored in the internal code page.
struct Link {
    // The defaults form a plain link that no shipped rule fires on, as the first test checks. Each
    // case overrides only the fields its rule reads.
    std::string host = "www.plain-site.com";
    std::string url = "http://www.plain-site.com/article/12.html";
    std::string anchor = "首页";
    std::string title = "一个普通网站";
    // Rank -1 with rankLooked false stays clear of the rank-zero rule, which needs rank 0 with
    // rankLooked true.
    int rank = -1;
    bool titleLooked = false;
    bool rankLooked = false;
    bool isIp = false;
    bool blocklisted = false;
    // The cases put the thresholds here: sitewide fires at 200 links from one host but not at 199,
    // and farm fires at 20 hosts under one domain but not at 19.
    uint32_t hostLinks = 1;
    uint32_t domainHosts = 1;
};

RiskResult ScoreOf(const RiskScorer& scorer, const Link& link) {
    // Anchor and title are converted to GB18030, the code page the table stores, and are kept in
    // locals that live through the Score call.
    const std::string anchor = Utf8ToGb18030(link.anchor);
    const std::string title = Utf8ToGb18030(link.title);
    RiskInput input;
    input.host = link.host;
    // The domain is set to the host itself; the farm rule is driven by domainHosts instead.
    input.domain = link.host;
    input.url = link.url;
    input.anchor = anchor;
    input.title = title;
    input.rank = link.rank;
    input.titleLooked = link.titleLooked;
    input.rankLooked = link.rankLooked;
    input.isIp = link.isIp;
    input.blocklisted = link.blocklisted;
    input.hostLinks = link.hostLinks;
    input.domainHosts = link.domainHosts;
    return scorer.Score(input);
}

// For each case, fires must set exactly this rule's bit and score its weight, and nearMiss must
// set no bit at all.
struct RuleCase {
    const char* rule;
    Link fires;
    Link nearMiss;
};

// Each shipped rule: a link it fires for, and one that comes close and does not.
const RuleCase kRuleCases[] = {
    {.rule = "gambling",
     .fires = {.anchor = "澳门百家乐在线开户"},
     .nearMiss = {.anchor = "百家姓讲解 alphabet"}},
    {.rule = "gambling",
     .fires = {.title = "Best Online Casinos 2026"},
     .nearMiss = {.title = "Casablanca travel notes"}},
    {.rule = "adult",
     .fires = {.title = "免费成人视频在线看"},
     .nearMiss = {.title = "成人教育报名"}},
    {.rule = "pharma",
     .fires = {.anchor = "buy VIAGRA now"},
     .nearMiss = {.anchor = "Niagara falls"}},
    {.rule = "fake-papers",
     .fires = {.anchor = "代开发票联系电话"},
     .nearMiss = {.anchor = "电子发票查询"}},
    {.rule = "loans",
     .fires = {.anchor = "黑户贷款当天下款"},
     .nearMiss = {.anchor = "住房贷款利率"}},
    {.rule = "game-cheats",
     .fires = {.title = "新开传奇私服发布网"},
     .nearMiss = {.title = "私人服务条款"}},
    {.rule = "seo-spam",
     .fires = {.anchor = "蜘蛛池出租，快速排名"},
     .nearMiss = {.anchor = "蜘蛛侠"}},
    {.rule = "seo-spam",
     .fires = {.title = "Buy Backlinks cheap"},
     .nearMiss = {.title = "backlink checker"}},
    {.rule = "risky-tld", .fires = {.host = "spam.xyz"}, .nearMiss = {.host = "www.xyz.com.cn"}},
    {.rule = "ip-host", .fires = {.isIp = true}, .nearMiss = {.host = "1.2.3.4.example.com"}},
    {.rule = "farm", .fires = {.domainHosts = 20}, .nearMiss = {.domainHosts = 19}},
    {.rule = "sitewide", .fires = {.hostLinks = 200}, .nearMiss = {.hostLinks = 199}},
    {.rule = "spam-landing",
     .fires = {.url = "http://bbs.x.com/home.php?mod=space&uid=5"},
     .nearMiss = {.url = "http://x.com/research/space-station.html"}},
    {.rule = "spam-landing",
     .fires = {.url = "http://x.com/2020/05/post/#comment-12"},
     .nearMiss = {.url = "http://x.com/commentary/12"}},
    {.rule = "foreign-script",
     .fires = {.anchor = "Купить дешево"},
     .nearMiss = {.anchor = "中文 Chinese 123 α"}},
    {.rule = "garbled",
     .fires = {.title = "锟斤拷锟斤拷"},
     .nearMiss = {.title = "正常的中文标题"}},
    {.rule = "garbled", .fires = {.anchor = "Ã©tÃ© fÃªte"}, .nearMiss = {.anchor = "été fête"}},
    {.rule = "no-title",
     .fires = {.title = "", .titleLooked = true},
     .nearMiss = {.title = "", .titleLooked = false}},
    {.rule = "rank-zero",
     .fires = {.rank = 0, .rankLooked = true},
     .nearMiss = {.rank = 1, .rankLooked = true}},
    {.rule = "blocklist", .fires = {.blocklisted = true}, .nearMiss = {.blocklisted = false}},
};

TEST(RiskRulesTest, EachShippedRuleFiresAndMissesWhereItShould) {
    const RiskRuleSet& rules = ShippedRiskRules();
    const RiskScorer scorer(rules);
    const RiskResult plain = ScoreOf(scorer, Link{});
    // The plain link is the baseline: no reason bits and a score of 0.
    EXPECT_EQ(plain.reasons, 0U);
    EXPECT_EQ(plain.score, 0);
    for (const RuleCase& test : kRuleCases) {
        SCOPED_TRACE(test.rule);
        const int index = IndexOf(rules, test.rule);
        ASSERT_GE(index, 0);
        const uint64_t bit = uint64_t{1} << index;
        const RiskResult fired = ScoreOf(scorer, test.fires);
        EXPECT_EQ(fired.reasons, bit);
        // Only one rule fired, so the score equals that rule's weight alone.
        EXPECT_EQ(fired.score, rules.rules[static_cast<size_t>(index)].weight);
        EXPECT_EQ(ScoreOf(scorer, test.nearMiss).reasons, 0U);
    }
    // This is the reverse check: any shipped rule without a case in kRuleCases fails here.
    for (const RiskRule& rule : rules.rules) {  // every shipped rule has its case
        EXPECT_TRUE(std::any_of(std::begin(kRuleCases), std::end(kRuleCases),
                                [&](const RuleCase& test) { return test.rule == rule.id; }))
            << rule.id;
    }
}

TEST(RiskRulesTest, WeightsAddUpToAtMostOneHundred) {
    const RiskRuleSet& rules = ShippedRiskRules();
    const RiskScorer scorer(rules);
    const auto weight = [&](const char* id) {
        return rules.rules[static_cast<size_t>(IndexOf(rules, id))].weight;
    };
    // Two independent rules firing add their weights.
    EXPECT_EQ(ScoreOf(scorer, {.host = "a.xyz", .isIp = false, .domainHosts = 25}).score,
              weight("risky-tld") + weight("farm"));
    const RiskResult many =
        ScoreOf(scorer, {.anchor = "百家乐 成人视频 伟哥", .blocklisted = true});
    // Four reasons are set at once, and the score is 100, the ceiling this test's name states.
    EXPECT_EQ(many.score, 100);
    EXPECT_EQ(std::popcount(many.reasons), 4);
}

TEST(RiskRulesTest, CaptionsCarryTheFigureAndTheSuffix) {
    const RiskRuleSet& rules = ShippedRiskRules();
    const uint64_t tld = uint64_t{1} << IndexOf(rules, "risky-tld");
    const uint64_t farm = uint64_t{1} << IndexOf(rules, "farm");
    // The captions are joined by the separator given. The risky-tld caption carries the host's
    // suffix, and the farm caption carries its figure, 20.
    EXPECT_EQ(RiskReasonText(rules, tld | farm, "a.b.xyz", "\n"),
              "高风险后缀 .xyz\n同一主域 20 个以上子域名链向本站（站群）");
    // No bits give empty text.
    EXPECT_EQ(RiskReasonText(rules, 0, "a.b.xyz", "\n"), "");
}

TEST(WordMatcherTest, WholeWordsAtAsciiEndsAndOpenEnds) {
    WordMatcher words;
    words.Add("bet", 1);
    words.Add("casino*", 2);
    words.Add("博彩", 4);
    words.Add("?s=", 8);
    // Build must follow the Adds and come before Find. Each Add gives a word its bit value.
    words.Build();
    struct Case {
        const char* text;
        uint64_t found;
    } const cases[] = {
        {"alphabet", 0}, {"BET now", 1}, {"bets", 0},           {"casinos", 2}, {"onlinecasino", 0},
        {"博彩bet", 5},  {"x博彩x", 4},  {"/index.php?s=a", 8}, {"", 0},        {"Casino-博彩", 6},
    };
    // The cases show the rules. Matching ignores letter case. An ASCII word matches only with no
    // letter running on at either end, so alphabet and bets do not count. A trailing "*" lets a
    // word run on, as casinos does. Chinese words match inside other text. Find ORs the bits of
    // every word found, so "博彩bet" gives 4 | 1 = 5.
    for (const Case& test : cases) {
        EXPECT_EQ(words.Find(test.text), test.found) << test.text;
    }
}

// A user file changes, adds and switches off rules; a broken one names its line and is not used.
class UserRulesTest : public testing::Test {
  protected:
    // The file is written in binary so that bytes such as the BOM and the invalid UTF-8 reach it
    // unchanged. The path is returned for the loader.
    std::string Write(const std::string& text) {
        std::ofstream(path_, std::ios::binary) << text;
        return path_;
    }
    void TearDown() override { std::remove(path_.c_str()); }
    // The file lives in the gtest temporary directory, and TearDown removes it after each test.
    std::string path_ = testing::TempDir() + "risk_rules_user_test.txt";
};

TEST_F(UserRulesTest, ChangesAddsAndSwitchesOff) {
    std::string problem;
    // The file shows what the loader accepts. A leading BOM and "#" lines are allowed. "patterns
    // +=" adds to a shipped word list, while "patterns =" replaces it. "enabled = no" switches a
    // rule off. A new section with caption, kind, in, patterns and weight defines a new rule.
    const RiskRuleSet rules = RiskRulesOfFile(Write("\xEF\xBB\xBF# mine\n"
                                                    "[gambling]\nweight = 70\npatterns += 赌神\n"
                                                    "[rank-zero]\nenabled = no\n"
                                                    "[adult]\npatterns = 不雅\npatterns = 低俗\n"
                                                    "[shop]\ncaption = 商城 {n}\nkind = words\n"
                                                    "in = anchor\npatterns = 淘宝客\nweight = 9\n"),
                                              &problem);
    EXPECT_EQ(problem, "");
    const RiskScorer scorer(rules);
    const uint64_t gambling = uint64_t{1} << IndexOf(rules, "gambling");
    EXPECT_EQ(ScoreOf(scorer, {.anchor = "赌神"}).score, 70);
    EXPECT_EQ(ScoreOf(scorer, {.anchor = "百家乐"}).reasons, gambling);  // the shipped words stay
    EXPECT_EQ(ScoreOf(scorer, {.rank = 0, .rankLooked = true}).reasons, 0U);
    EXPECT_EQ(ScoreOf(scorer, {.anchor = "成人视频"}).reasons, 0U);  // replaced
    EXPECT_NE(ScoreOf(scorer, {.anchor = "不雅 低俗"}).reasons, 0U);
    // The new rule is appended after every shipped rule, so its bit comes after theirs.
    ASSERT_EQ(IndexOf(rules, "shop"), static_cast<int>(ShippedRiskRules().rules.size()));
    EXPECT_EQ(ScoreOf(scorer, {.anchor = "淘宝客"}).score, 9);
    // "in = anchor" limits the new rule to the anchor text.
    EXPECT_EQ(ScoreOf(scorer, {.title = "淘宝客"}).score, 0);  // reads the anchor only
}

// Each broken file gets a message with the file name and line number, and blank lines count toward
// that number. The whole file is then dropped, even edits made before the bad line.
TEST_F(UserRulesTest, ABrokenFileNamesItsLineAndTheShippedRulesStay) {
    struct Case {
        std::string text;
        std::string problem;
    } const cases[] = {
        {"[gambling]\n\nweight = 200\n",
         "风险规则.txt 第 3 行：weight 应为 0 到 100 的整数，已使用内置规则"},
        {"weight = 5\n", "风险规则.txt 第 1 行：这一行不在任何 [规则] 之下，已使用内置规则"},
        {"[gambling]\nweight 5\n", "风险规则.txt 第 2 行：缺少 “=”，已使用内置规则"},
        {"[a b]\n",
         "风险规则.txt 第 1 行：规则名写法不对（应为 [名字]，名字用英文字母、数字、- 或 "
         "_），已使用内置规则"},
        {"[x]\ncaption = x\nkind = magic\n",
         "风险规则.txt 第 3 行：不认识的 kind：magic，已使用内置规则"},
        {"# c\n[new]\nkind = ip\nweight = 5\n",
         "风险规则.txt 第 2 行：规则 new 缺少 caption，已使用内置规则"},
        {"[farm]\ncolour = red\n", "风险规则.txt 第 2 行：不认识的键：colour，已使用内置规则"},
        {"[farm]\nweight = 5\ncaption = \xC3\x28\n",
         "风险规则.txt 第 3 行：不是 UTF-8 文本，已使用内置规则"},
        {"[farm]\nfigure += 3\n",
         "风险规则.txt 第 2 行：只有 patterns 可以用 “+=”，已使用内置规则"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.text);
        std::string problem;
        const RiskRuleSet rules = RiskRulesOfFile(Write(test.text), &problem);
        EXPECT_EQ(problem, test.problem);
        // Both the count and every weight match the shipped rules, so no earlier edit in the file
        // survived.
        ASSERT_EQ(rules.rules.size(), ShippedRiskRules().rules.size());
        for (size_t i = 0; i < rules.rules.size(); ++i) {
            EXPECT_EQ(rules.rules[i].weight, ShippedRiskRules().rules[i].weight);
        }
    }
}

TEST_F(UserRulesTest, NoFileMeansTheShippedRules) {
    // problem starts as "x" so the test can show that a missing file clears it to empty.
    std::string problem = "x";
    const RiskRuleSet rules = RiskRulesOfFile(path_ + ".none", &problem);
    EXPECT_EQ(problem, "");
    EXPECT_EQ(rules.rules.size(), ShippedRiskRules().rules.size());
    // The shipped set holds at least 17 rules.
    EXPECT_GE(rules.rules.size(), 17U);
}

}  // namespace
}  // namespace brevink
