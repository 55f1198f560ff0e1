#include "table/csv_export.h"

#include "table/file_text.h"
#include "web/codepage.h"

namespace brevink {

namespace {

bool RunsAsFormula(std::string_view cell) {
    return !cell.empty() &&
           std::string_view("=+-@\t\r").find(cell.front()) != std::string_view::npos;
}

// Appends the cell; works on the internal code page as well as on UTF-8, because every byte it
// looks at is ASCII, which no byte of a multi-byte character of either is.
void AppendCell(std::string_view cell, std::string& out) {
    const bool quoted = cell.find_first_of(",\"\r\n") != std::string_view::npos;
    if (quoted) {
        out += '"';
    }
    if (RunsAsFormula(cell)) {
        out += '\'';
    }
    for (const char c : cell) {
        if (c == '"') {
            out += '"';
        }
        out += c;
    }
    if (quoted) {
        out += '"';
    }
}

}  // namespace

std::string CsvCell(std::string_view utf8) {
    std::string out;
    AppendCell(utf8, out);
    return out;
}

std::string ExportCsv(const LinkTable& table) {
    // Built in the internal code page and converted once: one conversion of the whole text
    // costs far less than one per cell.
    std::string text = Gbk(u8"ID,URL,锚文本,网页标题,权重,已勾选,域名\r\n");
    table.Read([&](const LinkTable& rows) {
        text.reserve(text.size() + rows.Size() * 160);
        for (size_t position = 0; position < rows.Size(); ++position) {
            const LinkRow row = rows.Row(position);
            text += std::to_string(position + 1);
            for (const std::string_view cell : {row.url, row.anchor, row.title}) {
                text += ',';
                AppendCell(cell, text);
            }
            text += ',';
            text += RankText(row.rank);
            text += row.checked() ? ",1," : ",0,";
            AppendCell(HostOf(std::string(row.url)), text);
            text += "\r\n";
        }
    });
    return "\xEF\xBB\xBF" + Utf8ForFile(text);
}

}  // namespace brevink
