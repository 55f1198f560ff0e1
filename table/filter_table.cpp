#include "table/filter_table.h"

#include <vector>

#include "web/text.h"

namespace brevink {

namespace {

std::string_view FieldOf(const LinkRow& row, FilterField field) {
    switch (field) {
        case FilterField::Url:
            return row.url;
        case FilterField::Anchor:
            return row.anchor;
        case FilterField::Title:
            break;
    }
    return row.title;
}

}  // namespace

bool FieldContains(const LinkRow& row, FilterField field, std::string_view keyword) {
    const std::string_view text = FieldOf(row, field);
    return !text.empty() && ContainsText(text, keyword, true);
}

size_t FilterTable(LinkTableState& state, FilterField field, std::string_view keyword,
                   bool notContaining, const OrderApplier& apply) {
    std::vector<uint32_t> order;
    std::vector<uint32_t> rest;
    uint64_t generation = 0;
    size_t matchedShown = 0;
    state.LinkRecords.Read([&](const LinkTable& rows) {
        generation = rows.GenerationRead();
        // Matched in record order (records and their texts lie one after the other), then
        // partitioned in display order: every record, the ones a view filter hides too.
        std::vector<bool> matchOfId(rows.RecordCount());
        for (uint32_t id = 0; id < rows.RecordCount(); ++id) {
            matchOfId[id] = FieldContains(rows.RowById(id), field, keyword) != notContaining;
        }
        order.reserve(rows.RecordCount());
        for (size_t index = 0; index < rows.RecordCount(); ++index) {
            const uint32_t id = rows.AllIdAt(index);
            (matchOfId[id] ? order : rest).push_back(id);
        }
        for (const uint32_t id : order) {
            matchedShown += rows.PositionOf(id) != LinkTable::kHiddenRow ? 1 : 0;
        }
    });
    const size_t matched = matchedShown;  // the rows the user sees move up
    order.insert(order.end(), rest.begin(), rest.end());
    apply(std::move(order), generation);
    return matched;
}

}  // namespace brevink
