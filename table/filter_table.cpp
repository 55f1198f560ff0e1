#include "table/filter_table.h"

#include <algorithm>
#include <vector>

#include "web/text.h"

namespace brevink {

namespace {

// The field's text; a URL is put together in `scratch` when it is stored in pieces.
std::string_view FieldOf(const LinkRow& row, FilterField field, std::string& scratch) {
    switch (field) {
        case FilterField::Url:
            return row.url.Joined(scratch);
        case FilterField::Anchor:
            return row.anchor;
        case FilterField::Title:
            break;
    }
    return row.title;
}

}  // namespace

bool FieldContains(const LinkRow& row, FilterField field, std::string_view keyword) {
    thread_local std::string scratch;
    const std::string_view text = FieldOf(row, field, scratch);
    return !text.empty() && ContainsText(text, keyword, true);
}

size_t FilterTable(LinkTableState& state, FilterField field, std::string_view keyword,
                   bool notContaining, const OrderApplier& apply) {
    OrderScratch& scratch = state.OrderMemory;  // kept between commands, prepared by the run
    std::vector<uint32_t> order = std::move(scratch.result);
    std::vector<uint32_t>& rest = scratch.next;
    size_t matched = 0;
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
        order.resize(rows.RecordCount());
        rest.resize(rows.RecordCount());
        size_t others = 0;
        for (size_t index = 0; index < rows.RecordCount(); ++index) {
            const uint32_t id = rows.AllIdAt(index);
            if (matchOfId[id]) {
                order[matched++] = id;
                matchedShown += rows.PositionOf(id) != LinkTable::kHiddenRow ? 1 : 0;
            } else {
                rest[others++] = id;
            }
        }
        std::copy_n(rest.begin(), others, order.begin() + static_cast<long>(matched));
    });
    apply(std::move(order), generation);
    return matchedShown;  // the rows the user sees move up
}

}  // namespace brevink
