#include "formats/row_copy.h"

#include "table/link_columns.h"

namespace brevink {

std::string RowsAsTabText(const LinkTable& table, const std::vector<size_t>& positions) {
    std::string text;
    table.Read([&](const LinkTable& rows) {
        text.reserve(positions.size() * 160);
        for (size_t position : positions) {
            if (position >= rows.Size()) {
                continue;
            }
            const LinkRow row = rows.Row(position);
            for (const LinkColumnSpec& column : LinkColumnTable()) {
                text += column.cellText(row, position);
                text += column.column + 1 < kLinkColumns ? '\t' : '\n';
            }
        }
    });
    return text;
}

}  // namespace brevink
