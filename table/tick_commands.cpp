/*
 * Carries out the tick commands and reads ticks back. Each command is one LinkTable::Tick call
 * with an operation, a row list of display positions (null for all rows) and the generation the
 * user saw. The readers walk the full record order under the table's lock, either in one hold
 * (TickedIds, HiddenAmong) or a slice per hold (UrlsOfIds, CountTicks), checking the generation
 * where the ids came from an earlier hold. TickedUrls chains TickedIds and UrlsOfIds.
 */
#include "table/tick_commands.h"

#include <algorithm>

namespace brevink {

void CheckAll(LinkTable& table, uint64_t generation) {
    table.Tick(TickOp::Check, nullptr, generation);
}

void UncheckAll(LinkTable& table, uint64_t generation) {
    table.Tick(TickOp::Uncheck, nullptr, generation);
}

void InvertAll(LinkTable& table, uint64_t generation) {
    table.Tick(TickOp::Invert, nullptr, generation);
}

void CheckSelected(LinkTable& table, const std::vector<size_t>& rows, uint64_t generation) {
    table.Tick(TickOp::Check, &rows, generation);
}

void InvertSelected(LinkTable& table, const std::vector<size_t>& rows, uint64_t generation) {
    table.Tick(TickOp::Invert, &rows, generation);
}

void ToggleSelectedTogether(LinkTable& table, const std::vector<size_t>& rows,
                            uint64_t generation) {
    // The ticks are read in one hold and the tick is applied in a second call; positions at or
    // past Size() are not counted as unticked.
    bool anyUnticked = false;
    table.Read([&](const LinkTable& shown) {
        anyUnticked = std::any_of(rows.begin(), rows.end(), [&](size_t row) {
            return row < shown.Size() && !shown.Row(row).checked();
        });
    });
    table.Tick(anyUnticked ? TickOp::Check : TickOp::Uncheck, &rows, generation);
}

void OnCheckBoxChanged(LinkTable& table, size_t row, bool ticked, uint64_t generation) {
    const std::vector<size_t> rows{row};
    table.Tick(ticked ? TickOp::Check : TickOp::Uncheck, &rows, generation);
}

std::vector<std::string> TickedUrls(const LinkTable& table) {
    uint64_t generation = 0;
    const std::vector<uint32_t> ids = TickedIds(table, generation);
    std::vector<std::string> urls;
    UrlsOfIds(table, ids, generation, urls);
    return urls;
}

std::vector<uint32_t> TickedIds(const LinkTable& table, uint64_t& generation) {
    std::vector<uint32_t> ids;
    table.Read([&](const LinkTable& rows) {
        generation = rows.GenerationRead();
        // AllIdAt walks the full order, so records a view filter hides are listed too; FactsById
        // gives their tick.
        for (size_t index = 0; index < rows.RecordCount(); ++index) {
            const uint32_t id = rows.AllIdAt(index);
            if (rows.FactsById(id).checked()) {
                ids.push_back(id);
            }
        }
    });
    return ids;
}

size_t HiddenAmong(const LinkTable& table, std::span<const uint32_t> ids) {
    return table.Read([&](const LinkTable& rows) {
        size_t hidden = 0;
        for (const uint32_t id : ids) {
            // Ids past RecordCount count as not hidden; the comparison adds 0 or 1.
            hidden += id < rows.RecordCount() && rows.PositionOf(id) == LinkTable::kHiddenRow;
        }
        return hidden;
    });
}

bool UrlsOfIds(const LinkTable& table, std::span<const uint32_t> ids, uint64_t generation,
               std::vector<std::string>& urls) {
    constexpr size_t kIdsPerRead = 8192;
    // New URLs are appended after whatever `urls` already holds; on a false result the earlier
    // slices' URLs stay in it.
    urls.reserve(urls.size() + ids.size());
    // For example, 20000 ids take three holds of 8192, 8192 and 3616.
    for (size_t first = 0; first < ids.size(); first += kIdsPerRead) {
        const std::span<const uint32_t> slice =
            ids.subspan(first, std::min(kIdsPerRead, ids.size() - first));
        const bool same = table.ReadSlice([&](const LinkTable& rows) {
            if (rows.GenerationRead() != generation) {
                return false;
            }
            for (const uint32_t id : slice) {
                urls.emplace_back(rows.RowById(id).url);
            }
            return true;
        });
        if (!same) {
            return false;
        }
    }
    return true;
}

TickCount CountTicks(const LinkTable& table) {
    constexpr size_t kRecordsPerHold = 65536;
    TickCount count;
    // `end` starts at 1 so the first hold runs and sets the real count; each later hold reads it
    // again, so records arriving between holds are still visited. An empty table ends after that
    // one hold. The ticked counts add up across holds, while rows, shown and filtered are the last
    // hold's.
    for (size_t first = 0, end = 1; first < end; first += kRecordsPerHold) {
        table.ReadSlice([&](const LinkTable& rows) {
            end = rows.RecordCount();
            count.rows = rows.RecordCount();
            count.shown = rows.Size();
            count.filtered = rows.ViewFiltered();
            for (size_t id = first; id < std::min(end, first + kRecordsPerHold); ++id) {
                if (rows.FactsById(static_cast<uint32_t>(id)).checked()) {
                    ++count.ticked;
                    count.shownTicked +=
                        rows.PositionOf(static_cast<uint32_t>(id)) != LinkTable::kHiddenRow ? 1 : 0;
                }
            }
        });
    }
    return count;
}

}  // namespace brevink
