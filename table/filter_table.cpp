/*
 * Finds which records meet a keyword condition and moves them to the top of the display order.
 * MatchRecords asks each record by id, in slices under the table's lock, and stores the answers in
 * a vector indexed by id. ApplyMatches then partitions the current display order by that vector.
 * Both give up when the table's generation, or for ApplyMatches the record count, no longer
 * matches. FilterTable runs the two in turn on the current generation.
 */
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
            // Title leaves the switch, so the title is also the answer for any value outside the
            // enum.
            break;
    }
    return row.title;
}

}  // namespace

bool FieldContains(const LinkRow& row, FilterField field, std::string_view keyword) {
    // One buffer per thread, reused from call to call, holds a URL that has to be joined.
    thread_local std::string scratch;
    const std::string_view text = FieldOf(row, field, scratch);
    return !text.empty() && ContainsText(text, keyword, true);
}

FilterMatches MatchRecords(const LinkTable& table, uint64_t generation, FilterField field,
                           std::string_view keyword, bool notContaining, std::stop_token stop) {
    constexpr size_t kRecordsPerHold = 8192;
    FilterMatches matches;
    matches.generation = generation;
    bool same = true;
    const size_t records = table.Read([&](const LinkTable& rows) {
        same = rows.GenerationRead() == generation;
        return rows.RecordCount();
    });
    if (!same) {
        return matches;
    }
    // The record count is fixed by this read, so records added later are not asked. ApplyMatches
    // then turns the result down through its size check.
    matches.matchOfId.resize(records);
    // In record order: records and their texts lie one after the other.
    for (size_t first = 0; first < records; first += kRecordsPerHold) {
        if (stop.stop_requested()) {
            return matches;
        }
        same = table.ReadSlice([&](const LinkTable& rows) {
            if (rows.GenerationRead() != generation) {
                return false;
            }
            for (size_t id = first; id < std::min(records, first + kRecordsPerHold); ++id) {
                const LinkRow row = rows.RowById(static_cast<uint32_t>(id));
                // Comparing with notContaining inverts the answer when it is set: a row that
                // contains the keyword then gets false.
                matches.matchOfId[id] = FieldContains(row, field, keyword) != notContaining;
            }
            return true;
        });
        if (!same) {
            return matches;
        }
    }
    matches.complete = true;
    return matches;
}

std::optional<size_t> ApplyMatches(LinkTableState& state, const FilterMatches& matches,
                                   const OrderApplier& apply) {
    if (!matches.complete) {
        return std::nullopt;
    }
    OrderScratch& scratch = state.OrderMemory;  // kept between commands, prepared by the run
    // Takes over the scratch vectors' storage, so repeated filters reuse their allocations.
    std::vector<uint32_t> order = std::move(scratch.result);
    std::vector<uint32_t>& rest = scratch.next;
    size_t matched = 0;
    size_t matchedShown = 0;
    const std::vector<bool>& matchOfId = matches.matchOfId;
    const bool same = state.LinkRecords.Read([&](const LinkTable& rows) {
        if (rows.GenerationRead() != matches.generation || rows.RecordCount() != matchOfId.size()) {
            return false;
        }
        // Partitioned in display order: every record, the ones a view filter hides too.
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
        // With display ids 5, 2, 9, 1 and matches 2 and 1, the order becomes 2, 1, 5, 9.
        std::copy_n(rest.begin(), others, order.begin() + static_cast<long>(matched));
        return true;
    });
    if (!same) {
        // Hands the storage back for the next run.
        scratch.result = std::move(order);
        return std::nullopt;
    }
    apply(std::move(order), matches.generation);
    return matchedShown;  // the rows the user sees move up
}

size_t FilterTable(LinkTableState& state, FilterField field, std::string_view keyword,
                   bool notContaining, const OrderApplier& apply) {
    const FilterMatches matches = MatchRecords(state.LinkRecords, state.LinkRecords.Generation(),
                                               field, keyword, notContaining);
    // No stop token is passed, and a failed apply counts as zero rows.
    return ApplyMatches(state, matches, apply).value_or(0);
}

}  // namespace brevink
