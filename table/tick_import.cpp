/*
 * Decodes an imported list, collects the URLs and domains it names, and ticks the rows of a link
 * table that match them. ReadTickList looks at the first line that is neither blank nor a "#"
 * comment. If that line is a CSV header with a URL column, the rest of the text goes to the record
 * reader; otherwise each line is read on its own, and anything unusable is counted in unreadable.
 * ApplyTickList matches the list against the rows in one read of the table, then ticks every
 * matched position with one Tick.
 */
#include "table/tick_import.h"

#include <unordered_set>

#include "table/file_text.h"
#include "web/codepage.h"
#include "web/text.h"
#include "web/url_model.h"

namespace brevink {

namespace {

std::string_view Trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Only the text's head is lowered, so `prefix` must already be lower case, as every caller's is.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && AsciiLower(text.substr(0, prefix.size())) == prefix;
}

// The next line of `rest` (without its LF or CR LF); `rest` moves past it.
std::string_view NextLine(std::string_view& rest) {
    const size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    if (line.ends_with('\r')) {
        line.remove_suffix(1);
    }
    return line;
}

// The next record of an RFC 4180 text, its fields unquoted; `rest` moves past it. A quote
// inside an unquoted field is a plain character; a quoted field may hold line breaks.
std::vector<std::string> NextCsvRecord(std::string_view& rest) {
    // A record starts with one empty field, so a blank line comes back as a single empty field,
    // which ReadCsv passes over.
    std::vector<std::string> fields(1);
    bool quoted = false;
    size_t at = 0;
    for (; at < rest.size(); ++at) {
        const char c = rest[at];
        if (quoted) {
            if (c != '"') {
                fields.back() += c;
            } else if (at + 1 < rest.size() && rest[at + 1] == '"') {
                fields.back() += '"';
                ++at;
            } else {
                quoted = false;
            }
        } else if (c == '"' && fields.back().empty()) {
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else if (c == '\n') {
            break;
        } else if (c != '\r' || at + 1 >= rest.size() || rest[at + 1] != '\n') {
            fields.back() += c;
        }
    }
    // When the text ran out, `at` equals its size, so the min keeps the skip from passing the end.
    rest.remove_prefix(std::min(rest.size(), at + 1));
    return fields;
}

// The column of the URL in a CSV header line, or -1 when the line is no such header.
int UrlColumnOf(std::string_view line) {
    if (line.find(',') == std::string_view::npos) {
        return -1;
    }
    static const std::string kListColumn = AsciiLower(Gbk(u8"外链URL"));
    // `line` holds no line break, so its one record is the whole line; the first matching cell
    // wins, as "Title,URL,Note" gives 1.
    const std::vector<std::string> cells = NextCsvRecord(line);
    for (size_t column = 0; column < cells.size(); ++column) {
        const std::string name = AsciiLower(Trimmed(cells[column]));
        if (name == "url" || name == kListColumn) {
            return static_cast<int>(column);
        }
    }
    return -1;
}

// A CSV export put "'" before a cell that a spreadsheet would run as a formula.
std::string_view WithoutFormulaGuard(std::string_view cell) {
    // "'=A1" becomes "=A1", while "'abc" and a lone "'" stay as they are.
    if (cell.size() > 1 && cell[0] == '\'' &&
        std::string_view("=+-@\t\r").find(cell[1]) != std::string_view::npos) {
        cell.remove_prefix(1);
    }
    return cell;
}

// `rest` starts after the header line, and records are cut from the raw text, so a quoted field
// may span lines.
void ReadCsv(std::string_view rest, size_t column, TickList& list) {
    while (!rest.empty()) {
        const std::vector<std::string> record = NextCsvRecord(rest);
        if (record.size() == 1 && Trimmed(record[0]).empty()) {
            continue;  // a blank line
        }
        // A record too short to reach `column` counts as unreadable, like an empty cell.
        const std::string_view url =
            column < record.size() ? Trimmed(WithoutFormulaGuard(record[column])) : "";
        if (url.empty()) {
            ++list.unreadable;
        } else {
            list.urls.emplace_back(url);
        }
    }
}

// Callers pass trimmed text, so any space or tab found lies inside it.
bool HasInnerBreak(std::string_view text) {
    return text.find(' ') != std::string_view::npos || text.find('\t') != std::string_view::npos ||
           HasControlByte(text);
}

void ReadLine(std::string_view line, TickList& list) {
    if (StartsWithNoCase(line, "domain:")) {
        // Seven is the length of "domain:".
        const std::string_view domain = Trimmed(line.substr(7));
        if (domain.empty() || HasInnerBreak(domain)) {
            ++list.unreadable;
        } else {
            list.domains.push_back(AsciiLower(domain));
        }
        return;
    }
    const bool looksLikeUrl = line.find('.') != std::string_view::npos ||
                              StartsWithNoCase(line, "http://") ||
                              StartsWithNoCase(line, "https://");
    if (!looksLikeUrl || HasInnerBreak(line)) {
        ++list.unreadable;
    } else {
        list.urls.emplace_back(line);
    }
}

}  // namespace

TickList ReadTickList(std::string_view bytes) {
    const std::string text = TextOfFile(bytes);
    TickList list;
    std::string_view rest = text;
    bool first = true;
    while (!rest.empty()) {
        // Comments and blank lines are skipped before the header test, so a CSV may follow leading
        // "#" lines.
        const std::string_view line = Trimmed(NextLine(rest));
        if (line.empty() || line.front() == '#') {
            continue;
        }
        if (first) {
            first = false;
            // Only the first remaining line can be a header; when it is not, it is read below as
            // an ordinary line.
            if (const int column = UrlColumnOf(line); column >= 0) {
                ReadCsv(rest, static_cast<size_t>(column), list);
                return list;
            }
        }
        ReadLine(line, list);
    }
    return list;
}

TickImport ApplyTickList(LinkTable& table, const TickList& list, uint64_t generation) {
    // The sets hold views into `list`'s strings, which live for the whole call.
    const std::unordered_set<std::string_view> urls(list.urls.begin(), list.urls.end());
    const std::unordered_set<std::string_view> domains(list.domains.begin(), list.domains.end());
    auto underListedDomain = [&](std::string_view host) {
        if (domains.contains(host)) {
            return true;
        }
        // Host "a.b.example.com" is tried as itself, then as "b.example.com", "example.com" and
        // "com".
        for (size_t dot = host.find('.'); dot != std::string_view::npos;
             dot = host.find('.', dot + 1)) {
            if (domains.contains(host.substr(dot + 1))) {
                return true;
            }
        }
        return false;
    };
    TickImport result;
    std::vector<size_t> positions;
    table.Read([&](const LinkTable& rows) {
        // When the generation has moved on, nothing is collected and both counts stay zero.
        if (rows.GenerationRead() != generation) {
            return;
        }
        for (size_t position = 0; position < rows.Size(); ++position) {
            const LinkRow row = rows.Row(position);
            if (urls.contains(Trimmed(row.url)) ||
                (!domains.empty() && underListedDomain(UrlHost(std::string(row.url))))) {
                positions.push_back(position);
                result.newly += row.checked() ? 0 : 1;
            }
        }
    });
    result.matched = positions.size();
    // The positions gathered under Read go to a single Tick in the same generation.
    table.Tick(TickOp::Check, &positions, generation);
    return result;
}

}  // namespace brevink
