#include "formats/export_table.h"

#include "table/link_columns.h"

namespace brevink {

std::string ExportText(const LinkTable& table, ExportRows chosen) {
    static const std::string kSeparator = "----";
    std::string text;
    table.Read([&](const LinkTable& rows) {
        for (size_t position = 0; position < rows.RecordCount(); ++position) {
            const LinkRow row = rows.RowById(rows.AllIdAt(position));
            if (!IsExported(row, chosen)) {
                continue;
            }
            for (const LinkColumnSpec& column : LinkColumnTable()) {
                if (column.original) {
                    text += column.cellText(row, position);
                    text += kSeparator;
                }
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
