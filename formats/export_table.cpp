#include "formats/export_table.h"

namespace brevink {

std::string ExportText(const LinkTable& table, ExportRows chosen) {
    static const std::string kSeparator = "----";
    std::string text;
    table.Read([&](const LinkTable& rows) {
        for (size_t position = 0; position < rows.Size(); ++position) {
            const LinkRow row = rows.Row(position);
            if (!IsExported(row, chosen)) {
                continue;
            }
            for (const std::string& cell :
                 {std::to_string(position + 1), DisplayText(row.url), DisplayText(row.anchor),
                  DisplayText(row.title), RankText(row.rank)}) {
                text += cell;
                text += kSeparator;
            }
            text += "\r\n";
        }
    });
    return text;
}

FileWriteResult ExportTable(const LinkTable& table, const std::string& path) {
    return WriteFileAtomically(path, ExportText(table));
}

}  // namespace brevink
