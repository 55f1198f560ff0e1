#pragma once
// The link table as CSV for spreadsheet programs: UTF-8 with a byte-order mark (so that they
// read it as UTF-8), RFC 4180 quoting, CR LF line ends, a header row, rows in display order.
#include <string>
#include <string_view>

#include "formats/export_rows.h"
#include "table/link_table.h"

namespace brevink {

// The header row's cells, in their order: ID, URL, 锚文本, 网页标题, 权重, 已勾选, 域名.
inline constexpr int kCsvColumns = 7;

// One cell (internal code page) as CSV: a text that a spreadsheet would run as a formula (its
// first character after blanks, ASCII or full-width U+3000, is '=', '+', '-', '@' or their
// full-width forms ＝＋－＠; or it starts with a tab or a CR) gets a leading "'"; a text holding
// a comma, a quote, a CR or an LF is put in quotes, each quote doubled.
std::string CsvCell(std::string_view text);

// The whole file: byte-order mark, header, one record per row (the stored texts, line breaks
// included; "1" or "0" for the tick; the host as UrlHost gives it, empty for a URL the parser
// refuses).
std::string ExportCsv(const LinkTable& table, ExportRows rows = ExportRows::All);

}  // namespace brevink
