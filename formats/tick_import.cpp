#include "formats/tick_import.h"

#include <algorithm>
#include <optional>
#include <span>

#include "formats/csv_record.h"
#include "formats/listed_names.h"
#include "web/codepage.h"
#include "web/text.h"

namespace brevink {

namespace {

// Rows read under the table's lock at a time.
constexpr uint32_t kRowsPerRead = 8192;

// The column of the URL in a CSV header line, or -1 when the line is no such header.
int UrlColumnOf(std::string_view line) {
    if (line.find(',') == std::string_view::npos) {
        return -1;
    }
    static const std::string kListColumn = AsciiLower(Gb18030(u8"外链URL"));
    CsvRecord header;
    header.Add(line);
    const std::vector<std::string>& cells = header.Fields();
    for (size_t column = 0; column < cells.size(); ++column) {
        const std::string name = AsciiLower(TrimmedLine(cells[column]));
        if (name == "url" || name == kListColumn) {
            return static_cast<int>(column);
        }
    }
    return -1;
}

// A CSV export put "'" before a cell that a spreadsheet would run as a formula.
std::string_view WithoutFormulaGuard(std::string_view cell) {
    if (cell.size() > 1 && cell[0] == '\'' &&
        std::string_view("=+-@\t\r").find(cell[1]) != std::string_view::npos) {
        cell.remove_prefix(1);
    }
    return cell;
}

// Reads the lines of a list, one entry a line or a CSV record.
class EntryReader {
  public:
    EntryReader(LinesReport& report, const std::function<void(const TickEntry&)>& take)
        : report_(report), take_(take) {}

    void Line(const FileLine& line) {
        ++report_.lines;
        if (column_ >= 0) {
            CsvLine(line);
            return;
        }
        const std::string_view text = TrimmedLine(line.text);
        if (!line.tooLong && (text.empty() || text.front() == '#')) {
            ++report_.passed;
            return;
        }
        if (first_ && !line.tooLong) {
            first_ = false;
            column_ = UrlColumnOf(text);
            if (column_ >= 0) {
                ++report_.passed;
                return;
            }
        }
        ListLine(line, text);
    }

    // The end of the file: a record still open (a quote never closed) ends there.
    void End() {
        if (recordLine_ != 0) {
            EndRecord();
        }
    }

  private:
    void Take(bool domain, std::string name, size_t line) {
        ++report_.read;
        take_(TickEntry{domain, std::move(name), line});
    }

    void ListLine(const FileLine& line, std::string_view text) {
        std::string_view name;
        if (line.tooLong || line.damaged) {
            report_.Unreadable(line.number);
        } else if (IsDomainLine(text, name)) {
            std::string domain = ListedDomain(name);
            if (domain.empty()) {
                report_.Unreadable(line.number);
            } else {
                Take(true, std::move(domain), line.number);
            }
        } else if (const std::optional<ParsedUrl> url = ListedUrl(text)) {
            Take(false, UrlKey(*url), line.number);
        } else {
            report_.Unreadable(line.number);
        }
    }

    void CsvLine(const FileLine& line) {
        if (recordLine_ == 0) {
            recordLine_ = line.number;
        } else {
            ++report_.passed;  // a later line of a record counts with its first
        }
        damaged_ = damaged_ || line.damaged || line.tooLong;
        if (line.tooLong || !record_.Add(line.text) || record_.Bytes() > kMaxLineBytes) {
            if (line.tooLong || record_.Bytes() > kMaxLineBytes) {
                report_.Unreadable(recordLine_);  // a record past the cap is not kept
                Reset();
            }
            return;
        }
        EndRecord();
    }

    void EndRecord() {
        const std::vector<std::string>& fields = record_.Fields();
        const auto column = static_cast<size_t>(column_);
        const std::string_view cell =
            column < fields.size() ? TrimmedLine(WithoutFormulaGuard(fields[column])) : "";
        std::optional<ParsedUrl> url;
        if (record_.Blank() && !damaged_) {
            ++report_.passed;
        } else if (!damaged_ && (url = ListedUrl(cell))) {
            Take(false, UrlKey(*url), recordLine_);
        } else {
            report_.Unreadable(recordLine_);
        }
        Reset();
    }

    void Reset() {
        record_.Clear();
        recordLine_ = 0;
        damaged_ = false;
    }

    LinesReport& report_;
    const std::function<void(const TickEntry&)>& take_;
    bool first_ = true;
    int column_ = -1;  // the URL column once the file is a CSV
    CsvRecord record_;
    size_t recordLine_ = 0;  // the first line of the record being read, 0 between records
    bool damaged_ = false;
};

// Marks the slot of a name as matched; true the first time, when its lines count.
bool FirstHit(std::vector<bool>& hits, size_t slot) {
    if (hits[slot]) {
        return false;
    }
    hits[slot] = true;
    return true;
}

}  // namespace

LinesReport ReadTickEntries(FileLines& lines, const std::function<void(const TickEntry&)>& take) {
    LinesReport report;
    EntryReader reader(report, take);
    FileLine line;
    while (lines.Next(line)) {
        reader.Line(line);
    }
    reader.End();
    report.Finish(lines);
    return report;
}

TickList ReadTickList(FileLines& lines) {
    TickList list;
    list.report = ReadTickEntries(lines, [&](const TickEntry& entry) {
        (entry.domain ? list.domains : list.urls).Add(entry.name);
    });
    return list;
}

TickList ReadTickList(std::string_view bytes) {
    FileLines lines = FileLines::OfBytes(bytes);
    return ReadTickList(lines);
}

RowsFound FindNamedRows(const LinkTable& table, const TickList& list, std::stop_token stop,
                        const std::function<void(size_t rowsRead, size_t rows)>& progress) {
    RowsFound found;
    std::vector<bool> urlHits(list.urls.Slots());
    std::vector<bool> domainHits(list.domains.Slots());
    auto countHit = [&](const NameCounts& names, std::vector<bool>& hits, std::string_view name) {
        const size_t slot = names.Find(name);
        if (slot == NameCounts::kNone) {
            return false;
        }
        if (FirstHit(hits, slot)) {
            found.matchedLines += names.LinesAt(slot);
        }
        return true;
    };
    // True when the row's URL or host is named (every name it matches is counted).
    auto named = [&](std::string_view url) {
        const std::optional<ParsedUrl> parts = ParseUrl(TrimmedLine(url));
        if (!parts) {
            return false;
        }
        bool hit = !list.urls.Empty() && countHit(list.urls, urlHits, UrlKey(*parts));
        if (list.domains.Empty()) {
            return hit;
        }
        const std::string_view host = parts->host;
        for (size_t from = 0; from != std::string_view::npos;) {
            const std::string_view under = host.substr(from);
            if (under.find('.') == std::string_view::npos) {
                break;  // a listed domain has a dot
            }
            hit = countHit(list.domains, domainHits, under) || hit;
            const size_t dot = host.find('.', from);
            from = dot == std::string_view::npos ? dot : dot + 1;
        }
        return hit;
    };
    // Under the lock only the URLs are copied; they are parsed after it is let go, so the list
    // never waits for the parsing.
    std::string urls;
    std::vector<size_t> ends;
    bool same = true;
    for (uint32_t first = 0; same && !stop.stop_requested(); first += kRowsPerRead) {
        urls.clear();
        ends.clear();
        size_t size = 0;
        table.Read([&](const LinkTable& rows) {
            if (first == 0) {
                found.generation = rows.GenerationRead();
            }
            same = rows.GenerationRead() == found.generation;
            size = rows.RecordCount();
            const auto end =
                static_cast<uint32_t>(std::min<size_t>(size, size_t{first} + kRowsPerRead));
            for (uint32_t id = first; same && id < end; ++id) {
                rows.RowById(id).url.AppendTo(urls);
                ends.push_back(urls.size());
            }
        });
        for (size_t i = 0, from = 0; same && i < ends.size(); from = ends[i++]) {
            if (named(std::string_view(urls).substr(from, ends[i] - from))) {
                found.ids.push_back(first + static_cast<uint32_t>(i));
            }
        }
        const size_t read = std::min<size_t>(size, size_t{first} + kRowsPerRead);
        if (progress) {
            progress(read, size);
        }
        if (read >= size) {
            found.complete = same;
            break;
        }
    }
    return found;
}

TickImport TickRowsFound(LinkTable& table, const RowsFound& found) {
    constexpr size_t kIdsPerHold = 16384;
    TickImport result;
    if (!found.complete) {
        return result;
    }
    const std::span<const uint32_t> ids = found.ids;
    for (size_t first = 0; first < ids.size(); first += kIdsPerHold) {
        table.LetWaitersIn();
        const std::optional<size_t> changed = table.TickIds(
            TickOp::Check, ids.subspan(first, std::min(kIdsPerHold, ids.size() - first)),
            found.generation);
        if (!changed) {
            return {};  // emptied meanwhile: the ticks set so far went with their records
        }
        result.newly += *changed;
    }
    result.matched = found.ids.size();
    result.matchedLines = found.matchedLines;
    return result;
}

TickImport ApplyTickList(LinkTable& table, const TickList& list, uint64_t generation) {
    const RowsFound found = FindNamedRows(table, list);
    if (found.generation != generation) {
        return {};
    }
    return TickRowsFound(table, found);
}

}  // namespace brevink
