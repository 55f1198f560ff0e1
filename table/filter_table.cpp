#include "table/filter_table.h"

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
    std::vector<uint32_t> order;
    std::vector<uint32_t> rest;
    uint64_t generation = 0;
    state.LinkRecords.Read([&](const LinkTable& rows) {
        generation = rows.GenerationRead();
        // Matched in record order (records and their texts lie one after the other), then
        // partitioned in display order.
        std::vector<bool> matchOfId(rows.Size());
        for (uint32_t id = 0; id < rows.Size(); ++id) {
            matchOfId[id] = FieldContains(rows.RowById(id), field, keyword) != notContaining;
        }
        order.reserve(rows.Size());
        for (size_t position = 0; position < rows.Size(); ++position) {
            const uint32_t id = rows.IdAt(position);
            (matchOfId[id] ? order : rest).push_back(id);
        }
    });
    const size_t matched = order.size();
    order.insert(order.end(), rest.begin(), rest.end());
    apply(std::move(order), generation);
    return matched;
}

}  // namespace brevink
