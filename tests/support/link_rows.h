#pragma once
// Link tables for the table rules' tests: rows written as the query run and the lookups write
// them (links appended, then titles, ranks and ticks by record), read back as the list shows
// them.
#include <string>
#include <utility>
#include <vector>

#include "table/link_table.h"

namespace brevink::test {

// One row; name the fields that differ from an untouched row: {.url = "a.com", .rank = 3}.
struct RowSpec {
    std::string url{};
    std::string anchor{};
    std::string title{};
    int rank = -1;  // -1: never looked up
    bool checked = false;
};

// Appends the rows at the end of the table, in their order.
inline void AddRows(LinkTable& table, const std::vector<RowSpec>& rows) {
    const size_t first = table.RecordTotal();
    std::vector<InboundLink> links;
    for (const RowSpec& row : rows) {
        links.push_back({row.url, row.anchor});
    }
    table.Append(links);
    std::vector<uint32_t> ticked;
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto id = static_cast<uint32_t>(first + i);
        if (!rows[i].title.empty()) {
            table.SetTitle(id, rows[i].title);
        }
        if (rows[i].rank != -1) {
            table.SetRank(id, rows[i].rank);
        }
        if (rows[i].checked) {
            ticked.push_back(id);
        }
    }
    table.TickIds(TickOp::Check, ticked, table.Generation());
}

// Column `column` of every row, top to bottom, as the list shows it.
inline std::vector<std::string> ColumnOf(const LinkTable& table, int column) {
    std::vector<std::string> texts;
    for (size_t position = 0; position < table.RowCount(); ++position) {
        texts.push_back(table.Cell(position, column));
    }
    return texts;
}

// The boxes top to bottom: 1 ticked, 0 not.
inline std::vector<int> TicksOf(const LinkTable& table) {
    std::vector<int> ticks;
    for (size_t position = 0; position < table.RowCount(); ++position) {
        ticks.push_back(table.Checked(position) ? 1 : 0);
    }
    return ticks;
}

}  // namespace brevink::test
