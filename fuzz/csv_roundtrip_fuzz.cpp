// The CSV export read back as a tick list: the URL column names every row's URL, in display
// order, whatever the anchors and titles hold (quotes, commas, line breaks, formula signs that
// get a leading "'", bytes that are no character); a record is unreadable only when the URL
// model refuses its URL.
#include <cstdint>
#include <string>
#include <vector>

#include "formats/csv_export.h"
#include "formats/listed_names.h"
#include "formats/tick_import.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/written_table.h"

using namespace brevink;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    brevink_fuzz::InputBytes in(data, size);
    const std::vector<test::RowSpec> rows = brevink_fuzz::RowsFrom(in);
    LinkTable table;
    test::AddRows(table, rows);
    const std::string csv = ExportCsv(table);
    FileLines lines = FileLines::OfBytes(csv);
    std::vector<std::string> keys;
    const LinesReport report = ReadTickEntries(lines, [&](const TickEntry& entry) {
        Check(!entry.domain);
        keys.push_back(entry.name);
    });
    // Each row's URL as the URL model reads it; a URL it refuses is an unreadable record.
    std::vector<std::string> expected;
    size_t refused = 0;
    for (const test::RowSpec& row : rows) {
        const std::optional<ParsedUrl> url = ListedUrl(TrimmedLine(row.url));
        if (url) {
            expected.push_back(UrlKey(*url));
        } else {
            ++refused;
        }
    }
    Check(keys == expected);
    Check(report.unreadable == refused);
    return 0;
}
