// The links of the table added up by registrable domain, and the records of chosen domains.
#include "table/domain_summary.h"

#include <gtest/gtest.h>

#include "support/link_rows.h"

namespace brevink {
namespace {

using test::AddRows;
using test::RowSpec;

// Plain copies of the DomainSummary fields under test, so the whole list can be compared field by
// field with the domain's name on each failure.
struct Expected {
    std::string name;
    uint32_t links = 0;
    uint32_t hosts = 0;
    uint32_t ticked = 0;
    uint32_t kept = 0;
    std::string anchor;
    int maxRisk = -1;  // -1: no link of the domain scored
};

TEST(DomainSummary, AddsUpLinksHostsTicksAndKeptRowsPerDomain) {
    LinkTable table;
    AddRows(table, {{.url = "http://a.x.com/1", .checked = true},
                    {.url = "http://b.x.com/2", .anchor = "first"},
                    {.url = "http://a.x.com/3", .anchor = "second", .checked = true},
                    {.url = "http://y.org/1"},
                    {.url = "http://[bad/", .anchor = "none", .checked = true}});
    AddRows(table, {{.url = "http://c.x.com/4"}, {.url = "http://127.0.0.9/"}});
    // Marks record 3 kept, which is why y.org, not x.com, shows kept = 1.
    table.SetMarkOfIds({3}, kMarkKept, true, table.Generation());
    // Two x.com links scored (the lower one later): the domain shows the highest.
    const std::vector<uint32_t> scored{0, 2};
    const std::vector<uint8_t> scores{70, 15};
    const std::vector<uint64_t> reasons{1, 2};
    // The id, score and reason vectors run in parallel: id 0 gets 70 and id 2 gets 15, so x.com's
    // maxRisk is 70, and the domains with no scored link keep the -1 default.
    table.SetRisk(scored, scores, reasons, table.Generation());

    const DomainSummaries summary = SummariseDomains(table);
    ASSERT_TRUE(summary.complete);
    EXPECT_EQ(summary.records, 6u);  // the URL without a host is in no domain
    std::vector<Expected> got;
    for (const DomainSummary& domain : summary.domains) {
        got.push_back({domain.name, domain.links, domain.hosts, domain.ticked, domain.kept,
                       domain.anchor, domain.maxRisk});
    }
    // For x.com, ids 0, 1, 2 and 5 make 4 links on hosts a, b and c, and ids 0 and 2 are ticked;
    // its anchor is record 1's, the first non-empty one among its rows.
    const std::vector<Expected> expected{
        {.name = "x.com",
         .links = 4,
         .hosts = 3,
         .ticked = 2,
         .kept = 0,
         .anchor = "first",
         .maxRisk = 70},
        {.name = "y.org", .links = 1, .hosts = 1, .ticked = 0, .kept = 1, .anchor = ""},
        {.name = "127.0.0.9", .links = 1, .hosts = 1, .ticked = 0, .kept = 0, .anchor = ""},
    };
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(got[i].name, expected[i].name);
        EXPECT_EQ(got[i].links, expected[i].links);
        EXPECT_EQ(got[i].hosts, expected[i].hosts);
        EXPECT_EQ(got[i].ticked, expected[i].ticked);
        EXPECT_EQ(got[i].kept, expected[i].kept);
        EXPECT_EQ(got[i].anchor, expected[i].anchor);
        EXPECT_EQ(got[i].maxRisk, expected[i].maxRisk);
    }

    // The records of x.com and 127.0.0.9, by id; none for a table emptied since.
    const uint32_t x = summary.domains[0].domainId;
    const uint32_t ip = summary.domains[2].domainId;
    // The records of both domains come back as one list in ascending id order: x.com's 0, 1, 2 and
    // 5, then the address's 6.
    EXPECT_EQ(RecordsOfDomains(table, {x, ip}, summary.generation),
              (std::vector<uint32_t>{0, 1, 2, 5, 6}));
    EXPECT_TRUE(RecordsOfDomains(table, {kNoHost}, summary.generation).empty());
    // After Clear and a new row the table no longer matches summary.generation, so the old ids
    // give nothing even though a.x.com is back.
    table.Clear();
    AddRows(table, {{.url = "http://a.x.com/1"}});
    EXPECT_TRUE(RecordsOfDomains(table, {x}, summary.generation).empty());
}

TEST(DomainSummary, ManyRecordsAcrossSlicesAreAllCounted) {
    LinkTable table;
    std::vector<InboundLink> links;
    // The host is i % 7 and the domain i % 3; because 7 and 3 share no factor, all 21 pairs occur,
    // so each domain sees all seven hosts and 50000 links.
    for (int i = 0; i < 150000; ++i) {
        links.push_back({"http://h" + std::to_string(i % 7) + ".d" + std::to_string(i % 3) +
                             ".com/" + std::to_string(i),
                         ""});
    }
    table.Append(links);
    const DomainSummaries summary = SummariseDomains(table);
    ASSERT_EQ(summary.domains.size(), 3u);
    uint32_t total = 0;
    for (const DomainSummary& domain : summary.domains) {
        total += domain.links;
        EXPECT_EQ(domain.hosts, 7u) << domain.name;  // h0..h6 under each of d0, d1, d2
    }
    EXPECT_EQ(total, 150000u);
}

}  // namespace
}  // namespace brevink
