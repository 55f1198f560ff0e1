#pragma once
// The demo site "risk.example" (--risk): links from clean sites and from the kinds of places
// that spam comes from (gambling, adult, pharma, fake papers, loans, game cheats and link
// selling in Chinese and English; high-risk suffixes; bare IP hosts; a subdomain farm; one
// site-wide host; guestbooks, member pages and comment anchors; foreign and garbled text).
// Always the same links, in the same order (README.md). The linking hosts are names under the
// reserved ".example", a few made-up names under high-risk suffixes, and loopback addresses
// where nothing listens (127.0.3.x).
#include "sandbox/data_set.h"

namespace sandbox {

constexpr const char* kRiskSite = "risk.example";

Site RiskSite();

}  // namespace sandbox
