// The CSV export read back as a tick list: the URL column names every row's URL, in display
// order, whatever the anchors and titles hold (quotes, commas, line breaks, formula signs that
// get a leading "'", bytes that are no character); no record is unreadable.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "fuzz/written_table.h"
#include "table/csv_export.h"
#include "table/tick_import.h"

using namespace brevink;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    brevink_fuzz::InputBytes in(data, size);
    const std::vector<test::RowSpec> rows = brevink_fuzz::RowsFrom(in);
    LinkTable table;
    test::AddRows(table, rows);
    const TickList list = ReadTickList(ExportCsv(table));
    Check(list.unreadable == 0);
    Check(list.domains.empty());
    Check(list.urls.size() == rows.size());
    for (size_t row = 0; row < rows.size() && row < list.urls.size(); ++row) {
        Check(list.urls[row] == rows[row].url);
    }
    return 0;
}
