#pragma once
// Tick lists brought in from elsewhere: a disavow file in Google's format ("#" comments, URL
// lines, "domain:" lines), a CSV with a URL column, or a plain list of URLs, read as a stream
// (FileLines: UTF-8, GB18030 or UTF-16 with a mark). Every row that the list names is ticked:
// a URL line names the rows of the same URL (scheme, host, port, path and query as the URL
// model reads them), a domain line the rows whose host is the domain or under it.
#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "formats/file_lines.h"
#include "formats/name_counts.h"
#include "table/link_table.h"

namespace brevink {

// One name a list gives.
struct TickEntry {
    bool domain = false;  // a "domain:" line
    std::string name;     // the domain (canonical), or the URL's key (UrlKey)
    size_t line = 0;      // where it stands (a CSV record: its first line)
};

// Reads a list, giving each entry to `take` in order. Blank lines and "#" comments are passed
// over. A first line with a comma and a cell "URL" (or "外链URL", any case) makes the file a
// CSV (RFC 4180): that column of each record is a URL; a leading "'" that a CSV export put
// before a formula-like cell is taken off. Otherwise each line is a "domain:" line (ListedDomain)
// or a URL (ListedUrl). Any other line, a line too long or whose bytes are not of its encoding
// is unreadable.
LinesReport ReadTickEntries(FileLines& lines, const std::function<void(const TickEntry&)>& take);

// What a list names, as fingerprints (a million lines in tens of megabytes), with the report.
struct TickList {
    LinesReport report;
    NameCounts urls;
    NameCounts domains;
};
TickList ReadTickList(FileLines& lines);
TickList ReadTickList(std::string_view bytes);  // bytes in memory

// The records a list names, found by id in one generation of the table.
struct RowsFound {
    uint64_t generation = 0;
    std::vector<uint32_t> ids;
    size_t matchedLines = 0;  // lines of the list that named at least one row
    bool complete = false;    // false: the table was emptied meanwhile, or the work stopped
};

// Each row's URL is parsed once. The table is read a slice at a time, so its lock is never held
// long (this may run on a worker thread while rows arrive).
// `progress` (when given) hears the rows read so far of all rows after each slice.
RowsFound FindNamedRows(const LinkTable& table, const TickList& list, std::stop_token stop = {},
                        const std::function<void(size_t rowsRead, size_t rows)>& progress = {});

struct TickImport {
    size_t matched = 0;       // rows the list names (ticked now)
    size_t newly = 0;         // of those, rows that were not ticked before
    size_t matchedLines = 0;  // lines of the list that named at least one row
};

// Ticks the rows found unless the table's generation has changed since, a slice under the
// table's lock at a time (the threads waiting for it go first between slices).
TickImport TickRowsFound(LinkTable& table, const RowsFound& found);

// Both at once, in table generation `generation` (nothing when it has changed).
TickImport ApplyTickList(LinkTable& table, const TickList& list, uint64_t generation);

}  // namespace brevink
