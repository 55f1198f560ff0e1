#pragma once
// The link table as CSV for spreadsheet programs: UTF-8 with a byte-order mark (so that they
// read it as UTF-8), RFC 4180 quoting, CR LF line ends, a header row, rows in display order.
#include <string>
#include <string_view>
#include <vector>

#include "formats/export_rows.h"
#include "table/link_table.h"
#include "table/risk_rules.h"
#include "table/row_snapshot.h"

namespace brevink {

// The header row's cells, in their order: ID, URL, 锚文本, 网页标题, 权重, 已勾选, 域名, 风险,
// 风险原因.
inline constexpr int kCsvColumns = 9;

// One cell (internal code page) as CSV: a text that a spreadsheet would run as a formula (its
// first character after blanks, ASCII or full-width U+3000, is '=', '+', '-', '@' or their
// full-width forms ＝＋－＠; or it starts with a tab or a CR) gets a leading "'"; a text holding
// a comma, a quote, a CR or an LF is put in quotes, each quote doubled.
std::string CsvCell(std::string_view text);

// The whole file: byte-order mark, header, one record per row (the stored texts, line breaks
// included; "1" or "0" for the tick; the host as UrlHost gives it, empty for a URL the parser
// refuses; the risk score, empty when not scored, and the captions of its reasons in
// `riskRules`, joined by "；", empty without rules).
std::string ExportCsv(const LinkTable& table, ExportRows rows = ExportRows::All,
                      const RiskRuleSet* riskRules = nullptr);
// The same for the rows of a snapshot, read a slice at a time (the file is whole only when the
// reading completed).
SliceResult<std::string> ExportCsv(const LinkTable& table, const RowSnapshot& rows,
                                   const SliceDone& done, const RiskRuleSet* riskRules = nullptr);

// A CSV file of text cells (internal code page) under a header row, by the same rules: byte-order
// mark, CsvCell for each cell, CR LF line ends.
std::string TextRowsCsv(const std::vector<std::string>& header,
                        const std::vector<std::vector<std::string>>& rows);

// A list of URLs (internal code page) as a UTF-8 file, one a line (LF), as the tick-list import
// reads it.
std::string UrlListFile(const std::vector<std::string>& urls);

}  // namespace brevink
