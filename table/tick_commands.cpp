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
    std::vector<std::string> urls;
    table.Read([&](const LinkTable& rows) {
        for (size_t index = 0; index < rows.RecordCount(); ++index) {
            const LinkRow row = rows.RowById(rows.AllIdAt(index));
            if (row.checked()) {
                urls.emplace_back(row.url);
            }
        }
    });
    return urls;
}

TickCount CountTicks(const LinkTable& table) {
    TickCount count;
    table.Read([&](const LinkTable& rows) {
        count.rows = rows.RecordCount();
        count.shown = rows.Size();
        count.filtered = rows.ViewFiltered();
        for (uint32_t id = 0; id < rows.RecordCount(); ++id) {
            count.ticked += rows.RowById(id).checked() ? 1 : 0;
        }
        for (size_t position = 0; position < rows.Size(); ++position) {
            count.shownTicked += rows.Row(position).checked() ? 1 : 0;
        }
    });
    return count;
}

}  // namespace brevink
