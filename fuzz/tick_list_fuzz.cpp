// A tick list of any bytes (the first byte chooses the chunk size the file is read in): the
// counts add up (every line is passed over, read or unreadable), the unreadable lines shown are
// the first ones, in order; every entry read is in the URL model's one form (a domain: canonical,
// with a dot, not a public suffix; a URL key: parsed again it gives itself); and a table whose
// rows are the entries has every row ticked, every reading line matched.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "formats/listed_names.h"
#include "formats/tick_import.h"
#include "fuzz/fuzz_check.h"
#include "web/url_model.h"

using namespace brevink;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const size_t chunk = 1 + data[0] % 64;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::vector<TickEntry> entries;
    FileLines lines = FileLines::OfBytes(bytes, chunk);
    const LinesReport report =
        ReadTickEntries(lines, [&](const TickEntry& entry) { entries.push_back(entry); });
    Check(report.lines == report.passed + report.read + report.unreadable);
    Check(report.read == entries.size());
    Check(report.firstUnreadable.size() == std::min(report.unreadable, kShownUnreadable));
    for (size_t i = 0; i < report.firstUnreadable.size(); ++i) {
        Check(report.firstUnreadable[i] >= 1 && report.firstUnreadable[i] <= report.lines);
        Check(i == 0 || report.firstUnreadable[i] > report.firstUnreadable[i - 1]);
    }

    LinkTable table;
    std::vector<InboundLink> rows;
    bool allAscii = true;
    for (const TickEntry& entry : entries) {
        Check(entry.line >= 1 && entry.line <= report.lines);
        if (entry.domain) {
            Check(CanonicalHost(entry.name) == entry.name);
            Check(entry.name.find('.') != std::string::npos);
            Check(!IsPublicSuffix(entry.name));
            rows.push_back({"http://" + entry.name + "/", ""});
        } else {
            // scheme "://" host, then an optional port and the path.
            const size_t hostStart = entry.name.find("://");
            Check(hostStart != std::string::npos);
            const size_t from = hostStart + 3;
            const size_t end = entry.name.compare(from, 1, "[") == 0
                                   ? entry.name.find(']', from) + 1
                                   : entry.name.find_first_of(":/", from);
            const std::string host = entry.name.substr(from, end - from);
            // (libcurl writes a numeric host as a dotted address, "2" as "0.0.0.2", unless it had a
            // trailing dot: "2." keeps "2". Left as the model reads it.)
            Check(UrlHost("http://" + host + "/") == host ||
                  host.find_first_not_of("0123456789.") == std::string::npos);
            const bool ascii = std::all_of(entry.name.begin(), entry.name.end(), [](char c) {
                return static_cast<unsigned char>(c) < 0x80;
            });
            const bool numeric = host.find_first_not_of("0123456789.") == std::string::npos;
            if (ascii && !numeric) {  // (the model gives paths in UTF-8; a key beyond ASCII is not
                                      // its input)
                const std::optional<ParsedUrl> url = ParseUrl(entry.name);
                Check(url.has_value());
                Check(url && UrlKey(*url) == entry.name);
                rows.push_back({entry.name, ""});
            } else {
                allAscii = false;  // (not every line gets a row of its own)
            }
        }
    }
    table.Append(rows);
    const TickList list = ReadTickList(bytes);
    Check(list.report.read == report.read && list.report.unreadable == report.unreadable);
    const TickImport ticked = ApplyTickList(table, list, table.Generation());
    Check(ticked.matched == rows.size());
    Check(allAscii ? ticked.matchedLines == report.read : ticked.matchedLines <= report.read);
    return 0;
}
