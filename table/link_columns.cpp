#include "table/link_columns.h"

#include <array>

namespace brevink {
namespace {

int ByteLength(std::string_view text) {
    return static_cast<int>(text.size());
}

// The sort compares no texts: the URL, anchor and title columns sort by byte length, the
// rank column by the rank (an empty answer as 0, one never looked up below every rank), the
// risk column by the score (a link not scored yet below every score).
constexpr std::array<LinkColumnSpec, kLinkColumns> kColumns = {{
    {.column = kIdColumn,
     .caption = "ID",
     .defaultWidth = 80,
     .cellText = [](const LinkRow&, size_t position) { return std::to_string(position + 1); },
     .original = true},
    {.column = kUrlColumn,
     .caption = "外链URL",
     .defaultWidth = 150,
     .cellText = [](const LinkRow& row, size_t) { return DisplayText(row.url); },
     .sortKey = [](const LinkRow& row) { return static_cast<int>(row.url.size()); },
     .original = true},
    {.column = kAnchorColumn,
     .caption = "锚文本",
     .defaultWidth = 100,
     .cellText = [](const LinkRow& row, size_t) { return DisplayText(row.anchor); },
     .sortKey = [](const LinkRow& row) { return ByteLength(row.anchor); },
     .original = true},
    {.column = kTitleColumn,
     .caption = "外链网页标题",
     .defaultWidth = 185,
     .cellText = [](const LinkRow& row, size_t) { return DisplayText(row.title); },
     .sortKey = [](const LinkRow& row) { return ByteLength(row.title); },
     .original = true},
    {.column = kRankColumn,
     .caption = "百度权重",
     .defaultWidth = 65,
     .cellText = [](const LinkRow& row, size_t) { return RankText(row.rank); },
     .sortKey = [](const LinkRow& row) { return row.rank == kRankEmpty ? 0 : row.rank; },
     .original = true},
    {.column = kRiskColumn,
     .caption = "风险",
     .defaultWidth = 40,
     .cellText = [](const LinkRow& row,
                    size_t) { return row.risk < 0 ? std::string() : std::to_string(row.risk); },
     .sortKey = [](const LinkRow& row) { return row.risk; },
     .alignment = CellAlignment::Right},
}};

constexpr bool RowsInColumnOrder() {
    for (size_t i = 0; i < kColumns.size(); ++i) {
        if (kColumns[i].column != static_cast<int>(i) || kColumns[i].cellText == nullptr) {
            return false;
        }
    }
    return true;
}
static_assert(RowsInColumnOrder(), "row i of the column table describes column i");

}  // namespace

std::span<const LinkColumnSpec> LinkColumnTable() {
    return kColumns;
}

const LinkColumnSpec* LinkColumnAt(int column) {
    return column >= 0 && column < kLinkColumns ? &kColumns[static_cast<size_t>(column)] : nullptr;
}

}  // namespace brevink
