#pragma once
// A journal of 1,000,000 links the platform took, and 100,000 rows of a later query (half of
// them among those links), for the GUI benchmarks that read brevink.db. Header-only, as every
// bench/*.cpp is a program.
#include <span>
#include <string>
#include <vector>

#include "platform/inbound_links.h"
#include "runs/reject_run.h"
#include "store/disavow_journal.h"
#include "web/codepage.h"

namespace brevink::bench {

inline constexpr const char* kJournalSite = "www.example-a.com";
inline constexpr size_t kJournalRows = 100000;
inline constexpr size_t kJournalLinks = 1000000;

// URLs like those of a link table: 30-120 bytes, a seventh with Chinese.
inline std::string JournalUrlOf(size_t i) {
    static const std::string chinese = Gb18030(u8"中文");
    return "http://www" + std::to_string(i % 5000) + ".example.com/path/" + std::to_string(i) +
           (i % 7 == 0 ? "/" + chinese + " page~x" : "/a-b_c");
}

// kJournalLinks links in batches of 1,000, all sent.
inline void FillJournal(DisavowJournal& journal) {
    for (size_t start = 0; start < kJournalLinks; start += 100000) {
        std::vector<std::string> urls;
        for (size_t i = start; i < start + 100000; ++i) {
            urls.push_back(JournalUrlOf(i));
        }
        std::vector<NewBatch> batches;
        PlanBatches(kJournalSite, urls, 0, batches);
        for (const int64_t id : journal.BeginBatches("demo", batches)) {
            journal.FinishBatch(id, BatchState::Sent, 200, "");
        }
    }
}

// Rows of a later query: every tenth submitted link, and as many never submitted.
inline std::vector<InboundLink> JournalRows() {
    std::vector<InboundLink> rows;
    for (size_t i = 0; i < kJournalRows / 2; ++i) {
        rows.push_back({JournalUrlOf(i * 20), ""});
        rows.push_back({JournalUrlOf(kJournalLinks + i), ""});
    }
    return rows;
}

}  // namespace brevink::bench
