/*
 * Turns link table rows and plain text rows into CSV for spreadsheets. AppendCell builds each cell
 * in the internal code page, adding quotes and a leading "'" before text that would run as a
 * formula. Each finished line is then converted to UTF-8 with AppendGb18030ToUtf8Lenient.
 * ExportCsv reads a snapshot's rows through ReadSlices and builds one line per row in a reused
 * buffer, while ReasonCells supplies the reason captions. TextRowsCsv and UrlListFile use the same
 * conversion for header-and-rows files and for URL lists.
 */
#include "formats/csv_export.h"

#include <unordered_map>

#include "web/codepage.h"

namespace brevink {

namespace {

// Spreadsheets drop leading blanks and read full-width signs as their ASCII forms, so a
// formula may start after blanks and with ＝＋－＠. Tab and CR start one where they stand.
bool RunsAsFormula(std::string_view cell) {
    // These are built once and kept in the internal code page, because the cells are compared byte
    // by byte in that code page.
    static const std::string fullWidthBlank = Gb18030(u8"\u3000");
    static const std::string fullWidthTriggers[] = {Gb18030(u8"＝"), Gb18030(u8"＋"),
                                                    Gb18030(u8"－"), Gb18030(u8"＠")};
    // Strips any run of ASCII and full-width blanks, in any mix, so "  ＝1" is checked from "＝1".
    for (;;) {
        if (cell.starts_with(' ')) {
            cell.remove_prefix(1);
        } else if (cell.starts_with(fullWidthBlank)) {
            cell.remove_prefix(fullWidthBlank.size());
        } else {
            break;
        }
    }
    if (cell.empty()) {
        return false;
    }
    // This is checked after the blanks are gone, so a cell such as " \tx" also counts.
    if (std::string_view("=+-@\t\r").find(cell.front()) != std::string_view::npos) {
        return true;
    }
    for (const std::string& trigger : fullWidthTriggers) {
        if (cell.starts_with(trigger)) {
            return true;
        }
    }
    return false;
}

// Appends the cell (internal code page). The bytes it looks for (quote, comma, CR, LF) are never
// part of a two- or four-byte character, and a cell's first byte always starts a character.
void AppendCell(std::string_view cell, std::string& out) {
    // Whether to quote is decided on the cell as given. The "'" then goes inside the quotes, so
    // =a,b becomes "'=a,b".
    const bool quoted = cell.find_first_of(",\"\r\n") != std::string_view::npos;
    if (quoted) {
        out += '"';
    }
    if (RunsAsFormula(cell)) {
        out += '\'';
    }
    // Each pass copies up to and including the next quote and then adds another, so a"b becomes
    // a""b. Quoting is already on here, because a quote in the cell sets `quoted`.
    for (size_t quote = cell.find('"'); quote != std::string_view::npos; quote = cell.find('"')) {
        out.append(cell.substr(0, quote + 1)).append(1, '"');
        cell.remove_prefix(quote + 1);
    }
    out.append(cell);
    if (quoted) {
        out += '"';
    }
}

// The reasons' captions in the internal code page; the same set of reasons makes the same text
// unless a caption names the link's suffix.
class ReasonCells {
  public:
    // Bit i of byHost_ marks rule i, whose caption holds "{tld}", so the text of any set with that
    // bit depends on the host.
    explicit ReasonCells(const RiskRuleSet* rules) : rules_(rules) {
        for (size_t i = 0; rules_ != nullptr && i < rules_->rules.size(); ++i) {
            if (rules_->rules[i].caption.find("{tld}") != std::string::npos) {
                byHost_ |= uint64_t{1} << i;
            }
        }
    }

    // A set holding a host-dependent rule is rebuilt every time into fresh_. The next call
    // overwrites it, so the returned reference is good only until then. Any other set is built
    // once and kept in made_, keyed by its bits.
    const std::string& Of(uint64_t reasons, std::string_view host) {
        if (rules_ == nullptr || reasons == 0) {
            return empty_;
        }
        if ((reasons & byHost_) != 0) {
            return fresh_ = Text(reasons, host);
        }
        // The first time a set is seen, this inserts an empty entry, and `added` triggers building
        // its text.
        auto [at, added] = made_.try_emplace(reasons);
        if (added) {
            at->second = Text(reasons, host);
        }
        return at->second;
    }

  private:
    std::string Text(uint64_t reasons, std::string_view host) const {
        return Utf8ToGb18030(RiskReasonText(*rules_, reasons, host, "；"));
    }

    const RiskRuleSet* rules_;
    uint64_t byHost_ = 0;
    std::unordered_map<uint64_t, std::string> made_;
    std::string fresh_;
    const std::string empty_;
};

}  // namespace

std::string CsvCell(std::string_view text) {
    std::string out;
    AppendCell(text, out);
    return out;
}

std::string ExportCsv(const LinkTable& table, ExportRows chosen, const RiskRuleSet* riskRules) {
    return ExportCsv(table, TakeRows(table, chosen == ExportRows::Ticked), {}, riskRules).value;
}

SliceResult<std::string> ExportCsv(const LinkTable& table, const RowSnapshot& rows,
                                   const SliceDone& done, const RiskRuleSet* riskRules) {
    SliceResult<std::string> file;
    // The byte-order mark goes first. The header then passes through the same conversion as every
    // row.
    file.value = "\xEF\xBB\xBF";
    AppendGb18030ToUtf8Lenient(
        Gb18030(u8"ID,URL,锚文本,网页标题,权重,已勾选,域名,风险,风险原因\r\n"), file.value);
    // This reserve is an estimate of about 200 bytes per row, so a large export needs fewer
    // reallocations.
    file.value.reserve(rows.Size() * 200);
    ReasonCells reasons(riskRules);
    // `line` and `url` live outside the lambda, so every row reuses their capacity.
    std::string line;  // in the internal code page
    std::string url;
    file.read = ReadSlices(
        table, rows,
        [&](const LinkRow& row, size_t position, std::string_view host) {
            // The ID is the one-based position in the snapshot, so the first row is 1.
            line = std::to_string(position + 1);
            for (const std::string_view cell : {row.url.Joined(url), row.anchor, row.title}) {
                line += ',';
                AppendCell(cell, line);
            }
            line += ',';
            line += RankText(row.rank);
            line += row.checked() ? ",1," : ",0,";
            AppendCell(host, line);
            line += ',';
            // A negative risk means the row was not scored and gives an empty cell.
            line += row.risk < 0 ? std::string() : std::to_string(row.risk);
            line += ',';
            AppendCell(reasons.Of(row.riskReasons, host), line);
            line += "\r\n";
            // Each line is converted and appended as soon as it is complete, so `line` can be
            // reused for the next row.
            AppendGb18030ToUtf8Lenient(line, file.value);
        },
        done);
    return file;
}

namespace {

// Joins the cells with commas and ends the line with CR LF. An empty `cells` gives a bare CR LF.
void AppendCsvLine(const std::vector<std::string>& cells, std::string& file) {
    std::string line;
    for (size_t i = 0; i < cells.size(); ++i) {
        if (i > 0) {
            line += ',';
        }
        AppendCell(cells[i], line);
    }
    line += "\r\n";
    AppendGb18030ToUtf8Lenient(line, file);
}

}  // namespace

std::string TextRowsCsv(const std::vector<std::string>& header,
                        const std::vector<std::vector<std::string>>& rows) {
    std::string file = "\xEF\xBB\xBF";
    AppendCsvLine(header, file);
    for (const std::vector<std::string>& row : rows) {
        AppendCsvLine(row, file);
    }
    return file;
}

// There is no byte-order mark and no quoting here: each URL is converted to UTF-8 as it stands and
// ended by LF.
std::string UrlListFile(const std::vector<std::string>& urls) {
    std::string file;
    for (const std::string& url : urls) {
        AppendGb18030ToUtf8Lenient(url, file);
        file += '\n';
    }
    return file;
}

}  // namespace brevink
