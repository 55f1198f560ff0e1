// The disavow file read back as a tick list: it names every ticked row (its URL, or a domain
// line its host is or lies under) and nothing else (a listed URL is a ticked row's, a domain
// line covers ticked rows only); the header's comments and a site name of any characters
// but control bytes make no line of their own; the line count is the file's.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "formats/disavow_file.h"
#include "formats/listed_names.h"
#include "formats/tick_import.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/written_table.h"
#include "web/codepage.h"
#include "web/url_model.h"

using namespace brevink;

namespace {

// `host` is one of the domains or lies under one.
bool Covers(const std::unordered_set<std::string>& domains, const std::string& host) {
    for (std::string_view rest = host;;) {
        if (domains.contains(std::string(rest))) {
            return true;
        }
        const size_t dot = rest.find('.');
        if (dot == std::string_view::npos) {
            return false;
        }
        rest.remove_prefix(dot + 1);
    }
}

// A site as the site list gives it: no control byte.
std::string SiteFrom(brevink_fuzz::InputBytes& in) {
    std::string site = in.Text(16);
    std::replace_if(
        site.begin(), site.end(),
        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }, '_');
    return site;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    brevink_fuzz::InputBytes in(data, size);
    DisavowFileOptions options;
    options.wholeHosts = in.Next() % 2 == 0;
    options.site = SiteFrom(in);
    options.date = "2026-12-13";
    const std::vector<test::RowSpec> rows = brevink_fuzz::RowsFrom(in);
    LinkTable table;
    test::AddRows(table, rows);
    const DisavowFile file = BuildDisavowFile(table, options);
    Check(file.lines == static_cast<size_t>(std::count(file.text.begin(), file.text.end(), '\n')));
    Check(!file.OverLimits());
    FileLines lines = FileLines::OfBytes(file.text);
    std::unordered_set<std::string> urls;
    std::unordered_set<std::string> domains;
    size_t urlLines = 0;
    size_t domainLines = 0;
    const LinesReport report = ReadTickEntries(lines, [&](const TickEntry& entry) {
        (entry.domain ? domains : urls).insert(entry.name);
        ++(entry.domain ? domainLines : urlLines);
    });
    Check(report.unreadable == 0);
    Check(urlLines == file.urlLines);
    Check(domainLines == file.domainLines);
    Check(options.wholeHosts || domains.empty());
    std::unordered_set<std::string> tickedUrls;
    for (const test::RowSpec& row : rows) {
        const std::optional<ParsedUrl> url = ParseUrl(row.url);
        Check(url.has_value());
        if (!url) {
            continue;
        }
        const std::string key = UrlKey(*url);
        if (row.checked) {
            tickedUrls.insert(key);
            Check(urls.contains(key) || Covers(domains, url->host));
        } else {
            Check(!Covers(domains, url->host));  // a domain line would disavow this unticked row
        }
    }
    for (const std::string& url : urls) {
        Check(tickedUrls.contains(url));
    }
    return 0;
}
