#include "formats/row_copy.h"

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
            text += std::to_string(position + 1);
            for (const std::string_view cell : {row.url, row.anchor, row.title}) {
                text += '\t';
                text += DisplayText(cell);
            }
            text += '\t';
            text += RankText(row.rank);
            text += '\n';
        }
    });
    return text;
}

}  // namespace brevink
