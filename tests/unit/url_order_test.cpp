// A query's rows in URL order from runs sorted apart and merged: the order a plain stable sort
// gives whatever the run length (equal URLs in row order even when runs split them), the first
// row of each URL, and a read that fails part-way.
#include "store/url_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

namespace brevink {
namespace {

SeenLinks Rows(const std::vector<std::string>& urls) {
    SeenLinks rows;
    for (size_t i = 0; i < urls.size(); ++i) {
        rows.AddGbk(urls[i], "a" + std::to_string(i));
    }
    return rows;
}

// The rows of `inner`; every read after the first `reads` fails.
class FailingRows final : public LinkRows {
  public:
    FailingRows(const LinkRows& inner, int reads) : inner_(inner), left_(reads) {}
    size_t Size() const override { return inner_.Size(); }
    bool Read(std::span<const uint32_t> rows, SeenLinks& out) const override {
        return left_-- > 0 && inner_.Read(rows, out);
    }

  private:
    const LinkRows& inner_;
    mutable int left_;
};

struct Walked {
    std::vector<uint32_t> rows;
    std::vector<uint32_t> firstOfUrl;  // rows that started a URL
    bool failed = false;
};

Walked Walk(const SeenLinks& links, const SortedRuns& runs) {
    Walked walked;
    UrlOrder order(links, runs);
    while (order.Next()) {
        walked.rows.push_back(order.Row());
        if (order.FirstOfUrl()) {
            walked.firstOfUrl.push_back(order.Row());
        }
        EXPECT_EQ(order.Url(), links.Url(order.Row()));
        EXPECT_EQ(order.Anchor(), links.Anchor(order.Row()));
    }
    walked.failed = order.Failed();
    return walked;
}

TEST(UrlOrder, MergedRunsGiveTheStableUrlOrder) {
    // Equal URLs far apart (rows 0, 5, 9; 2, 7; 3, 10), one URL a prefix of others, an empty
    // URL twice, and a GBK URL (UTF-8 once converted) that must sort after the ASCII ones.
    const std::vector<std::string> urls = {
        "http://b/", "http://a/x", "http://c/",        "",          "http://a/", "http://b/",
        "http://a",  "http://c/",  "http://\xd6\xd0/", "http://b/", "",          "http://a/x0"};
    const SeenLinks links = Rows(urls);
    std::vector<uint32_t> stable(urls.size());
    std::iota(stable.begin(), stable.end(), 0U);
    std::stable_sort(stable.begin(), stable.end(),
                     [&](uint32_t a, uint32_t b) { return links.Url(a) < links.Url(b); });
    std::vector<uint32_t> firsts;
    for (size_t i = 0; i < stable.size(); ++i) {
        if (i == 0 || links.Url(stable[i]) != links.Url(stable[i - 1])) {
            firsts.push_back(stable[i]);
        }
    }
    ASSERT_EQ(firsts.size(), 8u);
    EXPECT_EQ(stable.back(), 8u);
    for (const size_t rowsPerRun : {size_t{1}, size_t{2}, size_t{5}, size_t{100}}) {
        SCOPED_TRACE(rowsPerRun);
        SortedRuns runs;
        ASSERT_TRUE(SortRuns(links, runs, rowsPerRun));
        EXPECT_EQ(runs.ends.size(), (urls.size() + rowsPerRun - 1) / rowsPerRun);
        const Walked walked = Walk(links, runs);
        EXPECT_FALSE(walked.failed);
        EXPECT_EQ(walked.rows, stable);
        EXPECT_EQ(walked.firstOfUrl, firsts);
    }
}

// Enough rows that every run is read in several batches while the runs are merged.
TEST(UrlOrder, ManyRowsInManyRuns) {
    std::vector<std::string> urls;
    for (int i = 0; i < 20000; ++i) {
        urls.push_back("http://h" + std::to_string((i * 7919) % 5003) + ".example/" +
                       std::to_string(i % 3));
    }
    const SeenLinks links = Rows(urls);
    SortedRuns runs;
    ASSERT_TRUE(SortRuns(links, runs, 3000));
    const Walked walked = Walk(links, runs);
    ASSERT_EQ(walked.rows.size(), urls.size());
    for (size_t i = 1; i < walked.rows.size(); ++i) {
        const std::string_view before = links.Url(walked.rows[i - 1]);
        const std::string_view now = links.Url(walked.rows[i]);
        ASSERT_TRUE(before < now || (before == now && walked.rows[i - 1] < walked.rows[i])) << i;
    }
    std::vector<uint32_t> sorted = walked.rows;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
}

// A read that fails (the rows are gone) ends the walk as failed, while sorting or merging.
TEST(UrlOrder, AFailedReadEndsTheWalk) {
    std::vector<std::string> urls;
    for (int i = 0; i < 5000; ++i) {
        urls.push_back("http://x/" + std::to_string(i));
    }
    const SeenLinks links = Rows(urls);
    SortedRuns runs;
    EXPECT_FALSE(SortRuns(FailingRows(links, 1), runs, 2000));
    ASSERT_TRUE(SortRuns(links, runs, 2000));
    for (const int reads : {0, 2, 4}) {
        SCOPED_TRACE(reads);
        const FailingRows failing(links, reads);
        UrlOrder order(failing, runs);
        size_t walked = 0;
        while (order.Next()) {
            ++walked;
        }
        EXPECT_TRUE(order.Failed());
        EXPECT_LT(walked, urls.size());
    }
}

}  // namespace
}  // namespace brevink
